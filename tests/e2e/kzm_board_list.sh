# The KZM board lists in the end-to-end tests, sourced after tmux_session.sh.

# Opens a board list and moves to the line of the board whose count is $1;
# prints that line's label.
choose_board() {
  wait_for "登録数"
  local row
  row=$(screen_text | grep -n " $1│\$" | head -1 | cut -d: -f1)
  [ -n "$row" ] || fail "no board with $1 entries"
  for ((i = 3; i < row; i++)); do keys Down; done
  screen_text | sed -n "${row}p" | sed 's/.*[[(<]\([^])>]*\)[])>].*/\1/'
}
