#!/usr/bin/env bash
# Installs a finished build into a temporary prefix and checks what an
# operator gets: the installed KZDEFCV converts the installed example
# definition files and a home written by the installed kzgen, every page
# (gzip-compressed) renders without a warning and names its program's
# settings, exit codes and keys, the copyright file carries the licence, and,
# where dpkg-deb is at hand, the Debian package holds the same files, declares
# the ncursesw runtime and, where lintian is installed, passes it without an
# error or a warning.
#
# usage: install_test.sh BUILD_DIRECTORY
set -euo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
unset KZ_HOME KZ_SERIAL_CLOCK
for letter in {A..Z}; do unset "KZ_DRIVE_$letter"; done

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
docs="$prefix/share/doc/kz-tools"

# The programs, each with its page.
programs=(KZS KZM KZDEFCV)
for program in "${programs[@]}" kzgen; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
  [ -f "$prefix/share/man/man1/$program.1.gz" ] || fail "$program is installed without its page"
done
[ -z "$(find "$prefix/share/man" -name '*.1')" ] || fail "an uncompressed page is installed"
# The licence, as the copyright file holds it.
license_text=$(sed -n '/^Permission is hereby granted/,$p' "$(dirname "$0")/../../LICENSE")
[ -n "$license_text" ] || fail "LICENSE holds no licence text"
copyright_text=$(sed -n 's/^ //; s/^\.$//; /^Permission is hereby granted/,$p' "$docs/copyright")
[ "$copyright_text" = "$license_text" ] || fail "the copyright file does not carry LICENSE"
zcat "$docs/changelog.gz" | head -n 1 | grep -q '^kz-tools (' || fail "no changelog"

# One run of the installed converter in directory $1 with the home $2;
# it must end with exit code 0.
convert() {
  local directory=$1 home=$2
  shift 2
  if ! (cd "$directory" && KZ_HOME="$home" "$prefix/bin/KZDEFCV" "$@" >"$work/convert.log"); then
    fail "KZDEFCV $* in $directory:"
    cat "$work/convert.log" >&2
  fi
}

# The installed examples, each by the mode its name tells, in a home of its
# own: KZ.BIN goes to KZ_HOME, never beside the installed program.
shopt -s nullglob
examples=("$docs"/examples/*.DEF)
shopt -u nullglob
[ ${#examples[@]} -gt 0 ] || fail "no example definition files in $docs/examples"
home="$work/example-home"
mkdir "$home"
for example in "${examples[@]}"; do
  name=$(basename "$example")
  case "$name" in
    KZ.DEF) mode=s outputs="KZ.BIN" ;;
    CHANNEL.DEF) mode=c outputs="CHANNEL.BIN" ;;
    MESS.DEF) mode=m outputs="MBOARD.BIN MCHAIN.BIN" ;;
    FILE.DEF) mode=f outputs="FBOARD.BIN FCHAIN.BIN" ;;
    *)
      fail "example $name names no conversion"
      continue
      ;;
  esac
  cp "$example" "$home/"
  convert "$home" "$home" -b "$mode"
  for output in $outputs; do
    [ -s "$home/$output" ] || fail "KZDEFCV -b $mode on $name wrote no $output"
  done
done
[ ! -e "$prefix/bin/KZ.BIN" ] || fail "KZ.BIN was written beside the installed program"

# A home written by the installed kzgen, in all four modes: binary to
# definition files and back gives the same bytes.
if "$prefix/bin/kzgen" "$work/generated" --boards 3 --messages 5 --users 3 --files 2 \
  >"$work/kzgen.out" 2>"$work/kzgen.log"; then
  generated="$work/generated/A/BBS"
  again="$work/again"
  mkdir "$again"
  for mode in s c m f; do convert "$generated" "$generated" -t "$mode"; done
  cp "$generated"/*.DEF "$again/"
  for mode in s c m f; do convert "$again" "$again" -b "$mode"; done
  for binary in KZ.BIN CHANNEL.BIN MBOARD.BIN MCHAIN.BIN FCHAIN.BIN; do
    cmp -s "$generated/$binary" "$again/$binary" || fail "$binary differs after -t and -b"
  done
  # Free file boards are not in FILE.DEF: the converter gives them the
  # creation defaults (download level 1), while kzgen writes them as a read
  # leaves them (the download level raised to the read level, 7). No other
  # byte may differ.
  cmp -l "$generated/FBOARD.BIN" "$again/FBOARD.BIN" >"$work/fboard.cmp" 2>&1 || true
  awk '!(($1 - 1) % 128 == 53 && $2 == 7 && $3 == 1) { bad = 1 } END { exit bad }' \
    "$work/fboard.cmp" || fail "FBOARD.BIN differs after -t and -b"
  # The example policy is one that the installed KZM takes.
  if ! KZ_DRIVE_A="$work/generated/A" KZ_HOME="$generated" \
    "$prefix/bin/KZM" run "$docs/examples/KZM.INI" --dry-run >"$work/run.log" 2>&1; then
    fail "KZM run --dry-run of the example policy:"
    cat "$work/run.log" >&2
  fi
  [ -f "$prefix/lib/systemd/system/kz-maintenance.timer" ] || fail "no kz-maintenance.timer"
  bash -n "$prefix/share/bash-completion/completions/KZM" || fail "the completion of KZM"
else
  fail "the installed kzgen failed:"
  cat "$work/kzgen.log" >&2
fi

# The pages: no warning from groff or man, and every setting, exit code and
# key of the program in its page.
section() { # the text of section $2 of the rendered page $1
  awk -v name="$2" '/^[A-Z]/ { inside = ($0 == name); next } inside' "$1"
}
has_tag() { # true when the list in section $2 of the rendered page $1 has the tag $3
  section "$1" "$2" | awk -v tag="$3" 'index($0, "       " tag) == 1 && $1 == tag { found = 1 }
                                       END { exit !found }'
}
if ! command -v groff >/dev/null; then
  echo "groff not found: the pages are not checked"
  programs=()
fi
for program in "${programs[@]}" kzgen; do
  page="$prefix/share/man/man1/$program.1.gz"
  text="$work/$program.txt"
  zcat "$page" | groff -ww -man -Tutf8 -P-cbou >"$text" 2>"$work/groff.log" ||
    fail "groff $program.1"
  [ ! -s "$work/groff.log" ] || fail "groff warns on $program.1: $(cat "$work/groff.log")"
  if command -v man >/dev/null; then
    MANWIDTH=80 man --warnings -l "$page" >/dev/null 2>"$work/man.log" || fail "man -l $program.1"
    [ ! -s "$work/man.log" ] || fail "man -l warns on $program.1: $(cat "$work/man.log")"
  fi
  if [ "$program" = kzgen ]; then
    codes=$(section "$text" "EXIT STATUS" | awk '/^       [0-9]+( |$)/ { print $1 }' | xargs)
    [ "$codes" = "0 1 2" ] || fail "kzgen.1 lists the exit codes '$codes'"
    for option in --seed --boards --messages --text-bytes --users --files --help --version; do
      has_tag "$text" OPTIONS "$option" || fail "kzgen.1 does not explain $option"
    done
    continue
  fi

  settings="KZ_HOME KZ_DRIVE_A KZ_DRIVE_Z"
  keys="RET ESC BS ^H UP ^E DOWN ^X RLDN ^R RLUP ^C F02 F03 Y N SPC <-- --> DEL"
  case "$program" in
    KZS) settings+=" KZ_SERIAL_CLOCK" keys+=" ^M D K INS" ;;
    KZM) keys+=" ^M ^RLDN ^RLUP" ;;
  esac
  environment=$(section "$text" ENVIRONMENT)
  for setting in $settings; do
    grep -qw -- "$setting" <<<"$environment" || fail "$program.1 does not explain $setting"
  done
  grep -qw 'KZ_HOME' <<<"$(section "$text" FILES)$(section "$text" DESCRIPTION)" ||
    fail "$program.1 does not say where KZ.BIN is found"
  codes=$(section "$text" "EXIT STATUS" | awk '/^       [0-9]+( |$)/ { print $1 }' | xargs)
  expected_codes="0 255"
  [ "$program" = KZDEFCV ] && expected_codes="0 1 255"  # 1: -n found changes
  [ "$program" = KZM ] && expected_codes="0 1 2 3 4 5 255"  # check, usage, refused, taken back, not
  [ "$codes" = "$expected_codes" ] || fail "$program.1 lists the exit codes '$codes'"
  if [ "$program" = KZDEFCV ]; then
    for option in -b -t -c -u -n -?; do
      has_tag "$text" OPTIONS "$option" || fail "KZDEFCV.1 does not explain $option"
    done
    for mode in S C M F; do
      has_tag "$text" MODES "$mode" || fail "KZDEFCV.1 does not explain the mode $mode"
    done
    continue
  fi
  for key in $keys; do
    grep -qwF -- "$key" <<<"$(section "$text" KEYS)" || fail "$program.1 does not name the key $key"
  done
done

# The Debian package holds what cmake --install installed, under /usr.
if command -v dpkg-deb >/dev/null && command -v cpack >/dev/null; then
  if cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
    package=$(ls "$work/package"/*.deb)
    (cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort) >"$work/installed.list"
    dpkg-deb -c "$package" | awk '$1 !~ /^d/ { print $NF }' | sed 's|^\./usr/||' | sort \
      >"$work/packaged.list"
    diff -u "$work/installed.list" "$work/packaged.list" >&2 ||
      fail "the package holds other files than cmake --install installs"
    [ "$(dpkg-deb -f "$package" Package)" = kz-tools ] || fail "the package is not named kz-tools"
    dpkg-deb -f "$package" Depends | grep -qw libncursesw6 ||
      fail "the package does not depend on libncursesw6"
    if command -v lintian >/dev/null; then
      if ! lintian --allow-root --fail-on error,warning "$package" >"$work/lintian.log" 2>&1; then
        fail "lintian on the package:"
        cat "$work/lintian.log" >&2
      fi
    else
      echo "lintian not found: the package is not checked by it"
    fi
  else
    fail "cpack -G DEB:"
    cat "$work/cpack.log" >&2
  fi
else
  echo "dpkg-deb or cpack not found: the package is not checked"
fi

[ "$failures" -eq 0 ] || exit 1
echo "installed, converted, pages and package checked"
