#!/usr/bin/env bash
# End-to-end checks of KZS in terminals set up the way operators have them:
# runs the program in a detached tmux session on a server of its own (every
# byte it sends logged with pipe-pane), sends keys, pastes and mouse reports,
# resizes or closes the terminal. Ends only the tmux server it started and the
# processes it started there.
#
#   terminal_settings_test.sh KZS KZM KZGEN MODEL light_background
#       on a white default background every text differs from its background
#   terminal_settings_test.sh KZS KZM KZGEN MODEL paste
#       a paste in the tree editor changes nothing; in a text field its first
#       line is typed
#   terminal_settings_test.sh KZS KZM KZGEN MODEL mouse
#       wheel reports move nothing; the wheel's alternate-scroll mode is off
#       while KZS runs, bracketed paste on, both given back at the end
#   terminal_settings_test.sh KZS KZM KZGEN MODEL smaller_window
#       shrunk from 25 to 22 rows KZS still takes keys and saves; below 20 rows
#       it waits
#   terminal_settings_test.sh KZS KZM KZGEN MODEL hang_up
#       the terminal closed under a shell that ignores SIGHUP: KZS ends within
#       a second without saving and frees the home
#   terminal_settings_test.sh KZS KZM KZGEN MODEL ambiguous_wide
#       with KZ_AMBIGUOUS_WIDTH=2 the bytes KZS sends for the top menu, the
#       system screens, a prompt, the tree editor and the ○/× of the usable
#       hours, and KZM for its prune dialog, put every character at its column in a terminal that draws
#       ambiguous characters two columns wide (MODEL), as tmux shows them one
#       column wide without it
set -euo pipefail

kzs=$(realpath "$1")
kzm=$(realpath "$2")
kzgen=$(realpath "$3")
model=$(realpath "$4")
scenario=$5
session=kzs
socket_name=kz-e2e-terminal
source "$(dirname "$0")/tmux_session.sh"
program=$kzs

# Starts KZS (or $program) in an 80 x 25 terminal on the home $1 (drive A: is
# $2) with the settings $3, its process id in $work/pid, its output logged in
# $work/sent.
# The shell around it ignores SIGHUP, as a wrapper that outlives its terminal.
start() {
  local home=$1 drive=$2 settings=${3:-}
  rm -f "$work/sent" "$work/piped"
  # KZS starts once its output is logged.
  tmux_ start-server \; set -g exit-empty off \; new-session -d -s kzs -x 80 -y 25 \
    "trap '' HUP; until [ -e '$work/piped' ]; do sleep 0.02; done; cd '$home'; env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=tmux-256color $settings \
KZ_DRIVE_A='$drive' KZ_HOME='$home' '$program' & echo \$! >'$work/pid'; wait \$!; \
echo \"kzs-exit=\$?\"; exec sleep 600"
  tmux_ pipe-pane -O -t kzs "cat >>'$work/sent'"
  touch "$work/piped"
}
fresh_home() {
  home="$work/A/KZ"
  drive="$work/A"
  mkdir -p "$home"
}
generated_home() {
  eval "$("$kzgen" "$work/gen" 2>/dev/null)"
  home=$KZ_HOME
  drive=$KZ_DRIVE_A
}

leave_kzs() {
  wait_for "システム          KZ     .BIN"
  sleep 0.2
  keys Escape
  wait_for "終了していいですか (y/n)"
  keys y
  wait_for "kzs-exit=0"
}
# The screen below the title line (its clock goes on), with its attributes,
# and the cursor when it is shown.
below_title() {
  tmux_ capture-pane -e -p -t kzs | sed 1d
  tmux_ display-message -p -t kzs '#{?cursor_flag,#{cursor_x}:#{cursor_y},hidden}'
}
# The screen once it has settled.
settled_screen() {
  sleep 0.3
  below_title
}
# The screen does not change within half a second.
stays_as() {
  sleep 0.5
  [ "$(below_title)" = "$1" ] || { diff <(echo "$1") <(below_title) >&2; fail "$2"; }
}
tree_editor() {
  wait_for "メッセージボード"
  keys Down Down Enter
  wait_for "0:メッセージトップ"
}
# The net name's text field on a home without KZ.BIN.
net_name_field() {
  wait_for "システム          KZ     .BIN"
  keys Enter
  wait_for "システム設定ファイル KZ.BIN が無いので、新しく作ります"
  keys Enter
  wait_for "ネット名／ＩＤ／パスワード"
  keys Enter
  wait_for "ネット名       : "
  keys Enter
}
pasted() {
  tmux_ set-buffer -b pasted -- "$1"
  tmux_ paste-buffer -p -d -b pasted -t kzs
}
legible() {
  tmux_ capture-pane -e -p -t kzs | "$model" legible 0 7 >"$work/illegible" ||
    fail "$1: text in its background's colour at $(head -3 "$work/illegible" | tr '\n' ' ')"
}

case $scenario in
  light_background)
    generated_home
    start "$home" "$drive"
    tmux_ set -t kzs window-style 'fg=black,bg=white'
    wait_for "システム          KZ     .BIN"
    legible "top menu"
    keys Enter
    wait_for "ネット名／ＩＤ／パスワード"
    legible "system menu"
    keys Escape
    wait_for "セーブしていいですか (y/n)"
    keys n
    wait_for "終了していいですか (y/n)"
    keys y
    tree_editor
    legible "tree editor"
    ;;

  paste)
    generated_home
    start "$home" "$drive"
    tree_editor
    before=$(settled_screen)
    pasted "dy"
    stays_as "$before" "a paste acted as keys in the tree editor"
    keys Escape
    tmux_ kill-session -t kzs
    fresh_home
    start "$home" "$drive"
    net_name_field
    pasted $'テスト\x01ネット\xf0\x9f\x98\x80\n二行目'
    keys Enter
    wait_for "ネット名       : テストネット"
    screen_text | grep -qF "二行目" && fail "a second pasted line was typed"
    ;;

  mouse)
    generated_home
    start "$home" "$drive"
    tree_editor
    grep -qF $'\e[?1007l' "$work/sent" || fail "alternate scroll left on"
    grep -qF $'\e[?2004h' "$work/sent" || fail "bracketed paste not on"
    before=$(settled_screen)
    for report in $'\e[M`!!' $'\e[Ma!!' $'\e[<64;10;5M' $'\e[<65;10;5M' $'\e[<0;3;4M\e[<0;3;4m'; do
      typed "$report"
    done
    stays_as "$before" "a mouse report moved something"
    keys Down
    sleep 0.3
    [ "$(below_title)" != "$before" ] || fail "keys are not taken after mouse reports"
    keys Escape
    wait_for "セーブしていいですか (y/n)"
    keys n
    wait_for "終了していいですか (y/n)"
    keys y
    leave_kzs
    tail -c 200 "$work/sent" | grep -qF $'\e[?2004l' || fail "bracketed paste left on"
    tail -c 200 "$work/sent" | grep -qF $'\e[?1007r' || fail "alternate scroll not given back"
    ;;

  smaller_window)
    fresh_home
    start "$home" "$drive"
    wait_for "システム          KZ     .BIN"
    tmux_ resize-window -t kzs -x 80 -y 22
    wait_for "端末が小さいため、画面の 4 行が隠れています"
    net_name_field
    typed "テストネット"
    keys Enter
    wait_for "ネット名       : テストネット"
    tmux_ resize-window -t kzs -x 80 -y 19
    wait_for "端末が小さすぎます。80桁×25行以上に広げてください。"
    keys Escape
    sleep 0.3
    tmux_ resize-window -t kzs -x 80 -y 22
    wait_for "ネット名       : テストネット"
    keys Escape
    wait_for "ディレクトリ"
    keys Escape
    wait_for "セーブしていいですか (y/n)"
    keys y
    wait_for "システム          KZ     .BIN"
    leave_kzs
    printf 'テストネット' | iconv -f UTF-8 -t CP932 >"$work/name"
    cmp -n 12 -i 4:0 "$home/KZ.BIN" "$work/name" || fail "KZ.BIN was not saved with the name"
    ;;

  hang_up)
    fresh_home
    start "$home" "$drive"
    net_name_field
    typed "テスト"
    pid=$(cat "$work/pid")
    tmux_ kill-session -t kzs
    deadline=$(($(now_ms) + 1000))
    while kill -0 "$pid" 2>/dev/null; do
      (($(now_ms) < deadline)) || fail "KZS still runs a second after its terminal closed"
      sleep 0.05
    done
    flock -n "$home" true || fail "the home is still locked"
    [ ! -e "$home/KZ.BIN" ] || fail "the edit in progress was saved"
    ;;

  ambiguous_wide)
    generated_home
    # Each screen as tmux shows it at one column, then as the model shows the
    # bytes sent for it with KZ_AMBIGUOUS_WIDTH=2; the clock left out.
    clock='s/[0-9][0-9]:[0-9][0-9]:[0-9][0-9]/--:--:--/'
    for width in 1 2; do
      start "$home" "$drive" "KZ_AMBIGUOUS_WIDTH=$width"
      wait_for "システム          KZ     .BIN"
      step=0
      shot() {
        sleep 0.3
        if [ "$width" = 1 ]; then
          screen_text | "$model" lines 80 25 | sed "$clock" >"$work/narrow_$step"
        else
          "$model" screen 2 80 25 <"$work/sent" | sed "$clock" >"$work/wide_$step"
          diff "$work/narrow_$step" "$work/wide_$step" >&2 ||
            fail "screen $step: the columns differ when ambiguous characters are wide"
        fi
        step=$step+
      }
      shot
      keys Enter
      wait_for "ネット名／ＩＤ／パスワード"
      shot
      keys Enter
      wait_for "ネット名       : "
      shot
      keys Escape
      wait_for "ネット名／ＩＤ／パスワード"
      keys Escape
      wait_for "セーブしていいですか (y/n)"
      shot
      keys n
      wait_for "終了していいですか (y/n)"
      keys y
      tree_editor
      shot
      keys Escape
      wait_for "セーブしていいですか (y/n)"
      keys n
      wait_for "終了していいですか (y/n)"
      keys y
      wait_for "チャンネル        CHANNEL.BIN"
      keys Up Enter
      wait_for "チャンネル 1 : 使用する"
      keys Enter
      wait_for "使用許可時間"
      keys Down Down Enter
      wait_for "00:00 - 00:59  : ○"
      keys Enter
      wait_for "00:00 - 00:59  : ×"
      shot
      tmux_ kill-session -t kzs
    done
    # KZM's prune dialog, a number typed into its field.
    "$kzgen" "$work/kzm" --seed 7 --boards 3 --messages 40 --users 20 --files 12 \
      >/dev/null 2>&1 || fail "kzgen"
    program=$kzm
    for width in 1 2; do
      start "$work/kzm/A/BBS" "$work/kzm/A" "KZ_AMBIGUOUS_WIDTH=$width"
      step=kzm
      wait_for "ファイルボード    メンテナンス"
      keys Enter
      wait_for "登録数"
      # The board with 40 messages, found where its frame is Unicode.
      [ "$width" = 2 ] || downs=$(($(screen_text | grep -n " 40│\$" | head -1 | cut -d: -f1) - 3))
      for ((i = 0; i < downs; i++)); do keys Down; done
      keys Enter
      wait_for "メッセージは 1番～40番 の 40個登録してあります"
      typed 15
      sleep 0.2
      shot
      tmux_ kill-session -t kzs
    done
    ;;

  *)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
echo "PASS: $scenario"
