#!/usr/bin/env bash
# How long KZM's runs take as an operator starts them: whole processes through
# the command line (program start, tree load, the run and its report), each
# against the plain copy or read of the same files. Every measurement starts
# from a fresh copy of the home that has been written out (sync), and the two
# sides of a pair are taken in turn. The ratios are reported as min / median /
# max over the rounds.
#
#   bench/command_bench.sh BUILD_DIR WORKDIR [--rounds N] [--only NAME] [--all-boards "10 50"]
#
# BUILD_DIR holds maint/KZM and tools/kzgen (a Release build); WORKDIR
# must not exist. --only runs the cases whose name starts with NAME. KZM=PROGRAM
# times another build of KZM on the same homes.
#
# Cases and what they are measured against:
#   prune               9999 messages, 100 MB of text, 10,000 users; half removed
#                       against cp of MTEXT.DAT, MHEADER.DAT and ID.DAT, committed,
#                       and, as "prune (kept)", against the least a prune can do
#                       (bench/kept_copy): the kept bytes (the text from the first
#                       kept body, the kept header records, all of ID.DAT) read
#                       and written once, committed, in one process; both from the
#                       same round, so the two ratios share the prune's time
#   prune 100k users    the same with 100,000 users
#   prune 1000          a board of 1000 messages (10 MB), 10,000 users
#   compaction          2000 entries, against cp -r of the board's directory
#   compaction 9999     9999 entries
#   compact --all B     B boards of about 1300 entries each, against cp -r of FILE
#   prune --dry-run     against reading MHEADER.DAT and ID.DAT once
#   compact --dry-run   against reading FHEADER.DAT and listing the board once
set -euo pipefail

usage() {
  echo "usage: $0 BUILD_DIR WORKDIR [--rounds N] [--only NAME] [--all-boards \"10 50\"]" >&2
  exit 2
}
[[ $# -ge 2 ]] || usage
build=$(cd "$1" && pwd)
work=$2
shift 2
rounds=5
only=""
all_boards="10 50"
while [[ $# -gt 0 ]]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --all-boards) all_boards=$2; shift 2 ;;
    *) usage ;;
  esac
done
[[ -e $work ]] && { echo "$0: $work exists" >&2; exit 2; }
kzm=${KZM:-$build/maint/KZM}
kzgen=$build/tools/kzgen
kept_copy=$build/bench/kept_copy
mkdir -p "$work"
work=$(cd "$work" && pwd)
scratch=$work/scratch

wanted() { [[ $1 == "$only"* ]]; }

# generate NAME KZGEN-ARGUMENTS...: a home in $work/NAME and its pristine copy.
generate() {
  local name=$1
  shift
  [[ -d $work/$name ]] && return
  echo "generating $name: $*"
  "$kzgen" "$@" "$work/$name/home" >/dev/null
  cp -a "$work/$name/home/A" "$work/$name/pristine"
}

# restore NAME: the drive as generated, written out.
restore() {
  rm -rf "$work/$1/home/A"
  cp -a "$work/$1/pristine" "$work/$1/home/A"
  sync
}

seconds() {
  local start=$EPOCHREALTIME
  "$@"
  local end=$EPOCHREALTIME
  echo "$start $end" | awk '{printf "%.6f", $2 - $1}'
}

kzm_in() {
  local name=$1
  shift
  KZ_DRIVE_A=$work/$name/home/A KZ_HOME=$work/$name/home/A/BBS "$kzm" "$@" >/dev/null 2>&1
}

copy_committed() {
  rm -rf "$scratch"
  mkdir -p "$scratch"
  cp "$@" "$scratch"
  sync "$scratch"/*
}

copy_tree() {
  rm -rf "$scratch"
  mkdir -p "$scratch"
  cp -r "$1" "$scratch"
}

copy_kept() {
  rm -rf "$scratch"
  mkdir -p "$scratch"
  "$kept_copy" "$scratch" "$@"
}

read_files() { cat "$@" >/dev/null; }

read_board() {
  cat "$1/FHEADER.DAT" >/dev/null
  find "$1" -printf '%s\n' >/dev/null
}

declare -A ratios=()
order=()

record() {
  local case=$1 ratio=$2
  [[ -v "ratios[$case]" ]] || order+=("$case")
  ratios[$case]+="$ratio "
}

# pair CASE NAME BASELINE-COMMAND -- KZM-ARGUMENTS...
# With second_baseline set (a command), it is timed as well, from its own
# fresh copy, and the ratio to it is recorded as "CASE (kept)".
second_baseline=()
pair() {
  local case=$1 name=$2
  shift 2
  local baseline=()
  while [[ $1 != -- ]]; do baseline+=("$1"); shift; done
  shift
  restore "$name"
  local base took second=""
  base=$(seconds "${baseline[@]}")
  if [[ ${#second_baseline[@]} -gt 0 ]]; then
    rm -rf "$scratch"
    restore "$name"
    second=$(seconds "${second_baseline[@]}")
  fi
  rm -rf "$scratch"
  restore "$name"
  took=$(seconds kzm_in "$name" "$@")
  local ratio
  ratio=$(awk -v a="$took" -v b="$base" 'BEGIN {printf "%.3f", a / b}')
  printf '%-20s round %d: %8.3f s   base %8.3f s   ratio %6.2f\n' "$case" "$round" "$took" \
    "$base" "$ratio"
  record "$case" "$ratio"
  if [[ -n $second ]]; then
    ratio=$(awk -v a="$took" -v b="$second" 'BEGIN {printf "%.3f", a / b}')
    printf '%-20s round %d: %8.3f s   kept %8.3f s   ratio %6.2f\n' "$case" "$round" "$took" \
      "$second" "$ratio"
    record "$case (kept)" "$ratio"
  fi
}

board_of() { ls "$work/$1/pristine/$2" | head -1; }

common=(--seed 1 --boards 1 --messages 9999 --text-bytes 100000000)
if wanted prune || wanted "prune --dry-run" || wanted compaction || wanted "compact --dry-run"; then
  generate base "${common[@]}" --users 10000 --files 2000
fi
if wanted "prune 100k" || wanted "compaction 9999"; then
  generate large "${common[@]}" --users 100000 --files 9999
fi
if wanted "prune 1000"; then
  generate small --seed 1 --boards 1 --messages 1000 --text-bytes 10000000 --users 10000 \
    --files 10
fi
if wanted "compact --all"; then
  for boards in $all_boards; do
    generate "all$boards" --seed 1 --boards "$boards" --messages 10 --text-bytes 10000 \
      --users 10 --files 1300
  done
fi

# The text offset of header record N: where the first kept body starts.
text_offset_of() {
  od -An -t d4 -j $(($2 * 256 + 179)) -N 4 "$1" | tr -d ' '
}

prune_pair() {
  local case=$1 name=$2 count
  local board
  board=$(board_of "$name" MESS)
  local dir=$work/$name/home/A/MESS/$board
  count=$(($(stat -c %s "$dir/MHEADER.DAT") / 256 / 2))
  local cut
  cut=$(text_offset_of "$work/$name/pristine/MESS/$board/MHEADER.DAT" "$count")
  second_baseline=(copy_kept "$dir/MTEXT.DAT:$cut" "$dir/MHEADER.DAT:$((count * 256))"
    "$work/$name/home/A/BBS/ID.DAT")
  pair "$case" "$name" copy_committed "$dir/MTEXT.DAT" "$dir/MHEADER.DAT" \
    "$work/$name/home/A/BBS/ID.DAT" -- prune "$board" --remove "$count"
  second_baseline=()
}

for ((round = 1; round <= rounds; ++round)); do
  if wanted prune && [[ "prune" == "$only"* ]]; then prune_pair prune base; fi
  if wanted "prune 100k users"; then prune_pair "prune 100k users" large; fi
  if wanted "prune 1000"; then prune_pair "prune 1000" small; fi
  if wanted compaction && [[ "compaction" == "$only"* ]]; then
    board=$(board_of base FILE)
    pair compaction base copy_tree "$work/base/home/A/FILE/$board" -- compact "$board"
  fi
  if wanted "compaction 9999"; then
    board=$(board_of large FILE)
    pair "compaction 9999" large copy_tree "$work/large/home/A/FILE/$board" -- compact "$board"
  fi
  if wanted "compact --all"; then
    for boards in $all_boards; do
      pair "compact --all $boards" "all$boards" copy_tree "$work/all$boards/home/A/FILE" -- \
        compact --all
    done
  fi
  if wanted "prune --dry-run"; then
    board=$(board_of base MESS)
    pair "prune --dry-run" base read_files "$work/base/home/A/MESS/$board/MHEADER.DAT" \
      "$work/base/home/A/BBS/ID.DAT" -- prune "$board" --remove 4999 --dry-run
  fi
  if wanted "compact --dry-run"; then
    board=$(board_of base FILE)
    pair "compact --dry-run" base read_board "$work/base/home/A/FILE/$board" -- \
      compact "$board" --dry-run
  fi
done

echo
for case in "${order[@]}"; do
  # shellcheck disable=SC2086
  printf '%s\n' ${ratios[$case]} | sort -g | awk -v name="$case" '
    { r[NR] = $1 }
    END { printf "%-20s min %6.2f  median %6.2f  max %6.2f\n", name, r[1], r[int((NR + 1) / 2)], r[NR] }'
done
