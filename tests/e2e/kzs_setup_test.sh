#!/usr/bin/env bash
# End-to-end checks of KZS in a real terminal: runs the program in a detached
# tmux session (UTF-8 locale) on a server of its own, inside a shell that
# prints a line before it and its exit code after it, sends keys, waits for
# texts to appear, and compares the files it wrote byte for byte. Ends only the
# tmux server it started.
#
#   kzs_setup_test.sh KZS FIXTURES fresh        KZ.BIN and CHANNEL.BIN made from scratch
#   kzs_setup_test.sh KZS FIXTURES KZGEN kept   a generated home left without saving
#   kzs_setup_test.sh KZS FIXTURES dumb_terminal  TERM=dumb refused, the terminal as it was
#   kzs_setup_test.sh KZS FIXTURES no_colour    NO_COLOR: reverse video, no colours
#   kzs_setup_test.sh KZS FIXTURES signals      SIGTERM, SIGHUP, SIGINT give the terminal back
set -euo pipefail

kzs=$(realpath "$1")
fixtures=$(realpath "$2")
scenario=$3
session=kzs
socket_name=kz-e2e-kzs
source "$(dirname "$0")/tmux_session.sh"

# Starts KZS in an 80 x 25 terminal on the home $1 (drive A: is $2), run from
# the home directory as the operator does; $3 the terminal's settings
# (TERM=tmux-256color unless given). With "background" as $4 the shell starts
# it as a job and writes its process id to $work/pid.
start() {
  local home=$1 drive=$2 settings=${3:-TERM=tmux-256color} run
  run="env LANG=C.UTF-8 LC_ALL=C.UTF-8 $settings KZ_DRIVE_A='$drive' KZ_HOME='$home' \
KZ_SERIAL_CLOCK= '$kzs'"
  [ "${4:-}" != background ] || run="$run & echo \$! >'$work/pid'; wait \$!"
  # The server outlives the session, so that a scenario that ends the
  # session and starts another never races a server on its way out.
  tmux_ start-server \; set -g exit-empty off \; new-session -d -s kzs -x 80 -y 25 \
    "cd '$home'; printf 'BEFORE-KZS\n'; $run; echo \"kzs-exit=\$?\"; exec sleep 600"
}

pane() { tmux_ display-message -p -t kzs "$1"; }

# Checks that the terminal is as before KZS: the line printed before it, the
# alternate screen left, the cursor shown again.
terminal_given_back() {
  [ "$(screen_text | sed -n 1p)" = "BEFORE-KZS" ] || fail "the screen before KZS is not back"
  [ "$(pane '#{alternate_on} #{cursor_flag}')" = "0 1" ] || fail "alternate screen or cursor"
}

# Leaves the top menu and checks that the terminal is as before, with the exit
# code right under the line printed before KZS.
leave_kzs() {
  keys Escape
  wait_for "終了していいですか (y/n)"
  keys y
  wait_for "kzs-exit="
  terminal_given_back
  [ "$(screen_text | sed -n 2p)" = "kzs-exit=0" ] || fail "exit code or cursor row"
}

# The parameters of every SGR sequence on the screen, one per line.
screen_attributes() {
  tmux_ capture-pane -e -p -t kzs | grep -oP '\e\[[0-9;]*m' | tr -d '\033[m' | tr ';' '\n'
}
# True when an SGR parameter sets a foreground or background colour.
has_colours() { grep -qxE '3[0-8]|4[0-8]|9[0-7]|10[0-7]'; }

case $scenario in
  fresh)
    home="$work/A/KZ"
    mkdir -p "$home"
    start "$home" "$work/A"
    wait_for "VE Voded ＫＺＳ ver1.31.1 Setup"
    wait_for "│システム          KZ     .BIN"

    keys Enter
    wait_for "システム設定ファイル KZ.BIN が無いので、新しく作ります"
    keys Enter
    wait_for "│ネット名／ＩＤ／パスワード│"
    keys Enter
    wait_for "│ネット名       : "
    keys Enter
    typed "テストネット"
    keys Enter
    wait_for "│ネット名       : テストネット"
    keys Escape
    wait_for "│ディレクトリ"
    keys Escape
    wait_for "セーブしていいですか (y/n)"
    keys y
    wait_for "│チャンネル        CHANNEL.BIN"

    keys Down Enter
    wait_for "チャンネル設定ファイル CHANNEL.BIN が無いので、新しく作ります"
    keys Enter
    wait_for "│チャンネル 1 : 使用しない"
    keys Enter Enter
    wait_for "│使用状況         : 使用する"
    keys Escape
    wait_for "│チャンネル 1 : 使用する    9600bps  モデム接続"
    keys Escape
    wait_for "セーブしていいですか (y/n)"
    keys y
    wait_for "│メッセージボード"
    leave_kzs

    # The fresh record of home A:\KZ with the net name typed in; the default
    # channels with channel 1 in use.
    cp "$fixtures/fresh_KZ.BIN" "$work/expected_KZ.BIN"
    printf 'テストネット' | iconv -f UTF-8 -t CP932 |
      dd of="$work/expected_KZ.BIN" bs=1 seek=4 conv=notrunc status=none
    cp "$fixtures/channel_defaults.BIN" "$work/expected_CHANNEL.BIN"
    printf '\001' | dd of="$work/expected_CHANNEL.BIN" bs=1 seek=0 conv=notrunc status=none
    cmp "$work/expected_KZ.BIN" "$home/KZ.BIN" || fail "KZ.BIN differs"
    cmp "$work/expected_CHANNEL.BIN" "$home/CHANNEL.BIN" || fail "CHANNEL.BIN differs"
    ;;

  kept)
    kzgen=$(realpath "$4")
    eval "$("$kzgen" "$work/gen" 2>/dev/null)"
    cp -a "$KZ_HOME" "$work/before"
    start "$KZ_HOME" "$KZ_DRIVE_A"
    wait_for "│システム          KZ     .BIN"

    keys Enter
    wait_for "│ネット名／ＩＤ／パスワード│"
    keys Down Down Down Down Down Down Down Enter  # log switches
    wait_for "│システムログ         : "
    keys Enter Escape
    wait_for "│ＩＤデータデフォルト"
    keys Escape
    wait_for "セーブしていいですか (y/n)"
    keys n
    wait_for "終了していいですか (y/n)"
    keys y
    wait_for "│チャンネル        CHANNEL.BIN"

    keys Down Enter
    wait_for "│チャンネル 10 : "
    screen_text | grep -qF "CHANNEL.BIN が" && fail "a complete CHANNEL.BIN was announced"
    keys Escape
    wait_for "セーブしていいですか (y/n)"
    keys n
    wait_for "終了していいですか (y/n)"
    keys y
    wait_for "│メッセージボード"
    leave_kzs
    diff -r "$work/before" "$KZ_HOME" >/dev/null || fail "files changed without saving"
    ;;

  dumb_terminal)
    # A terminal that cannot address its cursor is refused like a small one.
    start "$work" "$work" TERM=dumb
    wait_for "kzs-exit="
    [ "$(screen_text | sed -n 2p)" = \
      "この端末はカーソルを動かせません (TERM=dumb)。全画面の端末で起動してください。" ] ||
      fail "no message"
    [ "$(screen_text | sed -n 3p)" = "kzs-exit=255" ] || fail "exit code"
    terminal_given_back
    ;;

  no_colour)
    # The same menu in colour, then with NO_COLOR: no colour at all, the
    # selection still in reverse video.
    for settings in "TERM=tmux-256color" "TERM=tmux-256color NO_COLOR="; do
      start "$work" "$work" "$settings"
      wait_for "│メッセージボード"
      attributes=$(screen_attributes)
      grep -qx 7 <<<"$attributes" || fail "$settings: no reverse video"
      if [[ $settings == *NO_COLOR* ]]; then
        has_colours <<<"$attributes" && fail "$settings: colours drawn"
      else
        has_colours <<<"$attributes" || fail "$settings: no colours"
      fi
      leave_kzs
      tmux_ kill-session -t kzs
    done
    ;;

  signals)
    # Ended by a signal, KZS gives the terminal back as on a normal end.
    for signal in TERM HUP INT; do
      start "$work" "$work" "" background
      wait_for "│メッセージボード"
      kill "-$signal" "$(cat "$work/pid")"
      wait_for "kzs-exit=$((128 + $(kill -l "$signal")))"
      terminal_given_back
      tmux_ kill-session -t kzs
    done
    ;;

  *)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
echo "PASS: $scenario"
