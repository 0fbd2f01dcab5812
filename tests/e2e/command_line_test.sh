#!/usr/bin/env bash
# The programs' answers that need no terminal, each run without a controlling
# terminal (setsid, standard input from /dev/null) in a directory that holds
# the operator's KZ.BIN while KZ_HOME is unset:
# - --help and --version: usage or version line on standard output, nothing
#   on standard error, exit code 0, no file touched;
# - KZDEFCV's own usage text for -?, an unknown option and no arguments, exit
#   code 255;
# - a program that would look for KZ.BIN beside itself names both
#   directories and asks for KZ_HOME, exit code 255.
# - --version into a pipe whose reader is already gone (as under "| head -c0"):
#   the write fails and the program still ends with exit code 0, instead of
#   being ended by SIGPIPE.
#
# usage: command_line_test.sh VERSION KZS KZM KZDEFCV KZGEN
set -euo pipefail

version=$1
declare -A program=([KZS]=$(realpath "$2") [KZM]=$(realpath "$3") [KZDEFCV]=$(realpath "$4")
  [kzgen]=$(realpath "$5"))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8 TERM=dumb
unset KZ_HOME
for letter in {A..Z}; do unset "KZ_DRIVE_$letter"; done
home="$work/BBS"
mkdir "$home"
head -c 2048 /dev/zero >"$home/KZ.BIN"
before=$(cd "$home" && ls -l --time-style=+%s.%N)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run NAME ARGUMENTS...: sets code, out and err.
run() {
  local name=$1
  shift
  code=0
  (cd "$home" && setsid -w "${program[$name]}" "$@" </dev/null >"$work/out" 2>"$work/err") ||
    code=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

# Every case: program, arguments, expected exit code, and a line the output
# starts with ("=" first: the whole output).
usage_of_kzdefcv=$'\n KZDEFCV [-option...] mode       KZDEFCV.EXE ver1.31.1'
# "NOTICE" stands for the notice that names the program's own directory;
# "!NOTICE" for the same notice on standard error, with nothing on standard
# output (KZDEFCV's standard output holds only the converter's own lines).
notice_of() {
  echo "KZ.BIN が $(dirname "${program[$1]}") に無く $home にあります。KZ_HOME=$home を設定してください。"
}
cases=(
  "KZS|--help|0|usage: KZS"
  "KZS|--version|0|=KZS (kz-tools) $version"
  "KZM|--help|0|usage: KZM"
  "KZM|--version|0|=KZM (kz-tools) $version"
  "KZDEFCV|--help|0|$usage_of_kzdefcv"
  "KZDEFCV|-t --version s|0|=KZDEFCV (kz-tools) $version"
  "kzgen|--help|0|usage: kzgen"
  "kzgen|out --version|0|=kzgen (kz-tools) $version"
  "KZDEFCV|-?|255|$usage_of_kzdefcv"
  "KZDEFCV|-x s|255|$usage_of_kzdefcv"
  "KZDEFCV||255|$usage_of_kzdefcv"
  "KZS||255|=NOTICE"
  "KZM||255|=NOTICE"
  "KZDEFCV|-t s|255|!NOTICE"
  "KZDEFCV|-b s|255|!NOTICE"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name arguments expected_code expected <<<"$entry"
  [ "$expected" != "=NOTICE" ] || expected="=$(notice_of "$name")"
  # shellcheck disable=SC2086
  run "$name" $arguments
  what="$name $arguments"
  [ "$code" = "$expected_code" ] || fail "$what: exit code $code, not $expected_code"
  if [ "$expected" = "!NOTICE" ]; then
    [ "$err" = "$(notice_of "$name")" ] || fail "$what wrote to standard error: '$err'"
    [ -z "$out" ] || fail "$what printed '$out'"
    continue
  fi
  [ -z "$err" ] || fail "$what wrote to standard error: $err"
  if [[ $expected == =* ]]; then
    [ "$out" = "${expected#=}" ] || fail "$what printed '$out'"
  else
    [[ $out == "$expected"* ]] || fail "$what printed '$out'"
  fi
done
# KZDEFCV's usage text is the same whichever way it is asked for.
run KZDEFCV --help
help_text=$out
run KZDEFCV -?
[ "$out" = "$help_text" ] || fail "KZDEFCV --help and -? print different texts"

# The write end of a pipe whose reader has ended.
exec {gone}> >(:)
wait $!
for name in KZS KZM KZDEFCV kzgen; do
  code=0
  (cd "$home" && setsid -w "${program[$name]}" --version </dev/null 1>&"$gone" 2>"$work/err") ||
    code=$?
  [ "$code" = 0 ] || fail "$name --version into a closed pipe: exit code $code"
  [ ! -s "$work/err" ] || fail "$name --version into a closed pipe wrote: $(cat "$work/err")"
done
exec {gone}>&-

[ "$(cd "$home" && ls -l --time-style=+%s.%N)" = "$before" ] || fail "a file in $home changed"
[ "$failures" -eq 0 ] || exit 1
echo "PASS"
