#!/usr/bin/env bash
# End-to-end checks of KZS in a real terminal: runs the program in a detached
# tmux session (UTF-8 locale) on a server of its own, inside a shell that
# prints a line before it and its exit code after it, sends keys, waits for
# texts to appear, and compares the files it wrote byte for byte. Ends only the
# tmux server it started.
#
#   kzs_setup_test.sh KZS FIXTURES fresh        KZ.BIN and CHANNEL.BIN made from scratch
#   kzs_setup_test.sh KZS FIXTURES KZGEN kept   a generated home left without saving
set -euo pipefail

kzs=$(realpath "$1")
fixtures=$(realpath "$2")
scenario=$3
session=kzs
socket_name=kz-e2e-kzs
source "$(dirname "$0")/tmux_session.sh"

# Starts KZS in an 80 x 25 terminal on the home $1 (drive A: is $2), run from
# the home directory as the operator does.
start() {
  local home=$1 drive=$2
  tmux_ start-server \; new-session -d -s kzs -x 80 -y 25 \
    "cd '$home'; printf 'BEFORE-KZS\n'; env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=tmux-256color \
KZ_DRIVE_A='$drive' KZ_HOME='$home' KZ_SERIAL_CLOCK= '$kzs'; echo \"kzs-exit=\$?\"; exec sleep 600"
}

pane() { tmux_ display-message -p -t kzs "$1"; }

# Leaves the top menu and checks that the terminal is as before: the line
# printed before KZS, the exit code right under it, the cursor shown again.
leave_kzs() {
  keys Escape
  wait_for "終了していいですか (y/n)"
  keys y
  wait_for "kzs-exit="
  [ "$(screen_text | sed -n 1p)" = "BEFORE-KZS" ] || fail "the screen before KZS is not back"
  [ "$(screen_text | sed -n 2p)" = "kzs-exit=0" ] || fail "exit code or cursor row"
  [ "$(pane '#{alternate_on} #{cursor_flag}')" = "0 1" ] || fail "alternate screen or cursor"
}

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

  *)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
echo "PASS: $scenario"
