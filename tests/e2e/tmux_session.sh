# The tmux harness of the end-to-end tests, sourced by each test script after
# it has set `session` (the tmux session name) and `socket_name` (a prefix):
# a tmux server of the test's own on a unique socket, a scratch folder $work,
# and the helpers to read the screen, wait for a text and send keys. On exit
# only that server is ended and the scratch folder removed.

socket="$socket_name-$$-$RANDOM"
work=$(mktemp -d)

tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tmux_ kill-server >/dev/null 2>&1 || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- screen ---"
  tmux_ capture-pane -p -t "$session" 2>/dev/null || true
  exit 1
}

screen_text() { tmux_ capture-pane -p -t "$session"; }
now_ms() { date +%s%3N; }

# Waits (up to 10 s) until the screen shows the text.
wait_for() {
  local deadline=$(($(now_ms) + 10000))
  until screen_text | grep -qF -- "$1"; do
    (($(now_ms) < deadline)) || fail "'$1' did not appear"
    sleep 0.05
  done
}
# Waits until the screen no longer shows the text.
wait_gone() {
  local deadline=$(($(now_ms) + 10000))
  while screen_text | grep -qF -- "$1"; do
    (($(now_ms) < deadline)) || fail "'$1' did not go away"
    sleep 0.05
  done
}

keys() { tmux_ send-keys -t "$session" "$@"; }
typed() { tmux_ send-keys -t "$session" -l "$1"; }
