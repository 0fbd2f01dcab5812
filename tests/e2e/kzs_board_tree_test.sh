#!/usr/bin/env bash
# End-to-end checks of KZS's board tree editors in a real terminal. Runs KZS
# in a detached tmux session on a server of its own, sends keys, waits for
# texts to appear, and compares the files it wrote byte for byte. Ends only
# the tmux server it started.
#
#   kzs_board_tree_test.sh KZS KZDEFCV build
#       On a fresh home (no MBOARD.BIN) a small tree is built through the keys
#       (placing free boards, the tree stack, renumbering, attributes, jump
#       settings) and saved: MBOARD.BIN and MCHAIN.BIN must equal what
#       KZDEFCV -b makes of the same tree written as MESS.DEF, and KZDEFCV -t
#       of them must give that MESS.DEF back.
#   kzs_board_tree_test.sh KZS KZDEFCV generated KZGEN
#       On a generated home both trees are loaded (with their boards' header
#       files) and saved unchanged: the message board files and the file board
#       chain stay as they were; FBOARD.BIN may differ only where reading
#       raised a download level to the read level, so it is compared as the
#       FILE.DEF that KZDEFCV -t makes of it.
set -euo pipefail

kzs=$(realpath "$1")
kzdefcv=$(realpath "$2")
scenario=$3
session=kzs
socket_name=kz-e2e-board
source "$(dirname "$0")/tmux_session.sh"

# Empties a preset text field of up to eight bytes and types a new text.
retype() {
  keys DC BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace
  typed "$1"
  keys Enter
}
downs() { for ((i = 0; i < $1; i++)); do keys Down; done; }

# Runs KZDEFCV with option $2 and mode $3 in the directory $1.
defcv() { (cd "$1" && env KZ_HOME="$1" "$kzdefcv" "$2" "$3" >/dev/null) || fail "KZDEFCV $2 $3 in $1"; }

# Starts KZS in an 80 x 25 terminal on the home $1 (drive A: is $2), run from
# the home directory.
start() {
  tmux_ new-session -d -s kzs -x 80 -y 25 -c "$1" \
    "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=tmux-256color KZ_DRIVE_A='$2' KZ_HOME='$1' \
     '$kzs'; echo \"EXIT=\$?\"; sleep 60"
  wait_for "メッセージボード  MBOARD .BIN"
}

# Leaves the top menu and checks the exit code.
leave_kzs() {
  wait_for "システム          KZ     .BIN"
  keys Escape
  wait_for "終了していいですか (y/n)"
  keys y
  wait_for "EXIT="
  screen_text | grep -qF "EXIT=0" || fail "exit status"
}

if [ "$scenario" = generated ]; then
  "$4" "$work/gen" --boards 20 >/dev/null 2>&1 || fail "kzgen"
  home="$work/gen/A/BBS"
  mkdir "$work/before"
  cp "$home"/[MF]BOARD.BIN "$home"/[MF]CHAIN.BIN "$work/before/"
  start "$home" "$work/gen/A"
  keys Down Down Enter
  wait_for "|----(MESS004)"
  wait_for "4:サークル"
  keys Escape
  wait_for "セーブしていいですか (y/n)"
  keys y
  wait_for "システム          KZ     .BIN"
  keys Down Down Down Enter
  wait_for "0:ファイルトップ"
  keys Escape
  wait_for "セーブしていいですか (y/n)"
  keys y
  leave_kzs
  for f in MBOARD.BIN MCHAIN.BIN FCHAIN.BIN; do
    cmp "$home/$f" "$work/before/$f" || fail "$f changed by a save without edits"
  done
  mkdir "$work/after"
  cp "$home"/F*.BIN "$work/after/"
  defcv "$work/before" -t f
  defcv "$work/after" -t f
  cmp "$work/before/FILE.DEF" "$work/after/FILE.DEF" || fail "the file board tree changed"
  echo "PASS: $scenario"
  exit 0
fi

# Drive A is a directory of its own; the home is A:\BBS and the current
# directory of KZS.
mkdir -p "$work/a/BBS" "$work/defcv_b" "$work/defcv_t"
home="$work/a/BBS"
start "$home" "$work/a"
keys Down Down Enter
wait_for "メッセージボードコンフィグが無いので、新しく作ります"
keys Escape
wait_for "0:メッセージトップ"

# Two free boards first under the top: 1, then 2 before it.
keys k Enter
wait_for "1:メッセージボード001"
keys k Enter
wait_for "2:メッセージボード002"

# Board 2 becomes the tree CHAT, readable by guests.
keys Down Enter
wait_for "2 [MESS002] メッセージボード002"
keys Down Enter
wait_for "属性               : ツリー"
downs 2; keys Enter
wait_for "ﾗﾍﾞﾙ"
retype CHAT
wait_for "ラベル             : CHAT"
downs 3; keys Enter F2 Enter
wait_for "読レベル           : ゲスト"
keys Escape
wait_for "|----(CHAT)"

# Board 1 goes onto the tree stack and comes back under CHAT.
keys Down DC
wait_for "[MESS001 ]"
wait_gone "1:メッセージボード001"
keys IC
wait_for "ツリーの下に配置"
keys Enter
wait_for "･----[MESS001]"

# Board 1 is renumbered to 20 and becomes FREE: write level 3, replies
# refused, then a one-line board.
keys Down Enter
wait_for "1 [MESS001] メッセージボード001"
keys Enter
wait_for "ボード番号変更"
downs 19; keys Enter
wait_for "ボード番号         : 20"
downs 3; keys Enter
wait_for "ﾗﾍﾞﾙ"
retype FREE
wait_for "ラベル             : FREE"
downs 4; keys Enter F2 Down Down Enter
wait_for "書レベル           : 一般会員"
downs 3; keys Enter
wait_for "レス               : 禁止"
keys Escape
wait_for "･----[FREE]"

# A free board after FREE: record 1 again (the former record 20), NEWS, which
# jumps to FREE by default and denies jump replies to every other board.
keys k
wait_for "ボード番号選択"
keys Enter
wait_for "･----[MESS001]"
keys Down Enter
downs 3; keys Enter
wait_for "ﾗﾍﾞﾙ"
retype NEWS
wait_for "ラベル             : NEWS"
downs 8; keys Enter
wait_for "デフォルトジャンプ "
wait_for "20 [FREE    ]"
keys Down Enter
wait_for "デフォルトジャンプ : FREE(20)"
downs 3; keys Enter
wait_for "どのボードにもジャンプレス禁止"
keys Down Enter
wait_for "×"
keys Escape
wait_gone "どのボードにもジャンプレス禁止"
keys Escape
wait_for "･----[NEWS]"

# FREE becomes a one-line board (after NEWS chose it as its jump target).
keys Up Enter
wait_for "20 [FREE] メッセージボード001"
downs 12; keys Enter
wait_for "一行ボード         : ＯＮ"
keys Escape
wait_for "|----<FREE>"

keys Escape
wait_for "セーブしていいですか (y/n)"
keys y
leave_kzs

# The same tree as a definition file, as KZDEFCV -t writes it.
to_def() { iconv -f UTF-8 -t CP932 | sed 's/$/\r/'; }
to_def >"$work/defcv_b/MESS.DEF" <<'EOF'
;=====================================================================
;
;	ＫＺメッセージボードデータ
;
;=====================================================================


;--------------------------------------------------
;  メッセージトップ
;--------------------------------------------------
メッセージトップ		; ボード名(推奨:メッセージトップ)
TOP     			; ラベル  (推奨:TOP)
A				; 使用ドライブ

;--------------------------------------------------
*2				; ボード番号
on				; 使用フラグ
CHAT    			; ラベル
"メッセージボード002"				; ボード名
A				; 使用ドライブ
1				; 読レベル
7				; 書レベル
off				; デフォルトエントリ
on				; デフォルト巡回
TOP     			; 親ツリー
;--------------------------------------------------
#20				; ボード番号
on				; 使用フラグ
FREE    			; ラベル
"メッセージボード001"				; ボード名
A				; 使用ドライブ
7				; 読レベル
3				; 書レベル
off				; デフォルトエントリ
on				; デフォルト巡回
CHAT    			; 親ツリー
off				; レス
0				; デフォルトジャンプ先 (0:なし 0ｲｶﾞｲ:ジャンプ先)
on				; 一行ボード
off				; 強制巡回
+				; ジャンプレスボード(基本)
;--------------------------------------------------
#1				; ボード番号
on				; 使用フラグ
NEWS    			; ラベル
"メッセージボード001"				; ボード名
A				; 使用ドライブ
7				; 読レベル
7				; 書レベル
off				; デフォルトエントリ
on				; デフォルト巡回
CHAT    			; 親ツリー
on				; レス
FREE    			; デフォルトジャンプ先 (0:なし 0ｲｶﾞｲ:ジャンプ先)
off				; 一行ボード
off				; 強制巡回
-				; ジャンプレスボード(基本)
EOF

defcv "$work/defcv_b" -b m
for f in MBOARD.BIN MCHAIN.BIN; do
  cmp "$home/$f" "$work/defcv_b/$f" || fail "$f differs from what KZDEFCV -b makes of MESS.DEF"
  cp "$home/$f" "$work/defcv_t/$f"
done
defcv "$work/defcv_t" -t m
cmp "$work/defcv_t/MESS.DEF" "$work/defcv_b/MESS.DEF" || fail "KZDEFCV -t does not give MESS.DEF back"
echo "PASS: $scenario"
