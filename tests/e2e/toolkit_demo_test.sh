#!/usr/bin/env bash
# End-to-end checks of the screen toolkit in a real terminal: runs the toolkit
# demo in a detached tmux session (UTF-8 locale) on a server of its own, sends
# keys, and waits for texts to appear in the captured screen. Ends only the
# tmux server it started.
#
#   toolkit_demo_test.sh DEMO menu          menu, moves, pages, Japanese text, exit code 0
#   toolkit_demo_test.sh DEMO small         a 60 x 15 terminal is refused with exit code 255
#   toolkit_demo_test.sh DEMO idle SECONDS  idle CPU use and the status line clock
set -euo pipefail

demo=$1
scenario=$2
session=demo
socket_name=kz-e2e-demo
source "$(dirname "$0")/tmux_session.sh"

run_demo="env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=tmux-256color '$demo'"

# Starts the demo in a terminal of the given size as the pane's own process.
start() {
  tmux_ new-session -d -s demo -x "$1" -y "$2" "exec $run_demo"
}

# The same under a shell that shows the exit status when the demo has ended.
start_with_status() {
  tmux_ new-session -d -s demo -x "$1" -y "$2" "$run_demo; echo \"EXIT=\$?\"; sleep 60"
}

case $scenario in
  menu)
    start_with_status 80 25
    wait_for "╭─ デモメニュー ─"
    wait_for "│テキスト入力"
    screen_text | grep -qF "ＫＺ－ＢＢＳ Toolkit Ver 1.00 Demo" || fail "title line"

    keys Down Down Down Down Down Enter
    wait_for "選択: 項目 06"
    keys NPage Enter  # one page (12 rows) forward, the cursor row kept
    wait_for "選択: 項目 18"
    [ "$(screen_text | sed -n 4p)" = "    │項目 13                 │" ] || fail "page shown from item 13"
    keys PPage Up Enter
    wait_for "選択: 項目 05"

    keys F2 Enter  # the first item: the text field with its current text
    wait_for "╭─ テキスト ─"
    wait_for "│かな漢字"
    keys BSpace BSpace BSpace BSpace
    typed "日本語のテキスト"
    wait_for "│日本語のテキスト"
    keys Left Left
    typed "ｶﾅ"
    keys Enter
    wait_for "入力: 日本語のテキｶﾅスト"

    keys Escape
    wait_for "終了していいですか (y/n)"
    keys n Escape
    sleep 0.2
    keys y
    wait_for "EXIT="
    screen_text | grep -qF "EXIT=0" || fail "exit status"
    ;;

  small)
    start_with_status 60 15
    wait_for "EXIT="
    screen_text | grep -qF "端末が小さすぎます。80桁×20行以上の端末で起動してください。" ||
      fail "no message"
    screen_text | grep -qF "EXIT=255" || fail "exit status"
    ;;

  idle)
    seconds=${3:-3}
    start 80 25
    wait_for "│テキスト入力"
    pid=$(tmux_ display-message -p -t demo '#{pane_pid}')
    ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
    clock() { screen_text | sed -n 1p | grep -o '[0-9][0-9]:[0-9][0-9]:[0-9][0-9]'; }
    hz=$(getconf CLK_TCK)
    start_ticks=$(ticks)
    start_ms=$(now_ms)
    declare -A seen=()
    while (($(now_ms) - start_ms < seconds * 1000)); do
      seen[$(clock)]=1
      sleep 0.25
    done
    used_ms=$((($(ticks) - start_ticks) * 1000 / hz))
    elapsed_ms=$(($(now_ms) - start_ms))
    echo "idle for ${elapsed_ms} ms: ${used_ms} ms of CPU, ${#seen[@]} clock values"
    ((used_ms * 100 < elapsed_ms)) || fail "${used_ms} ms of CPU in ${elapsed_ms} ms (1% or more)"
    ((${#seen[@]} >= seconds)) || fail "the clock showed only ${#seen[@]} values in ${seconds} s"
    ;;

  *)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
echo "PASS: $scenario"
