#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what a user gets:
# the layout, that the installed programs run from there (and not from the
# build tree), that the manual pages render cleanly and name every command
# and option of `bwstool --help`, and that the desktop entry is valid and
# points at the installed program and icon.
#
# usage: check_install.sh CMAKE BUILD_DIR INSTALL_PREFIX
set -uo pipefail
cmake_command=$1
build_dir=$2
prefix=$3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! DESTDIR="$work/destdir" "$cmake_command" --install "$build_dir" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "FAIL: cmake --install" >&2
  exit 1
fi
root="$work/destdir$prefix"

for f in bin/korvex bin/bwstool; do
  [ -x "$root/$f" ] || fail "$f is not an installed program"
done
for f in share/man/man1/korvex.1 share/man/man1/bwstool.1 share/applications/korvex.desktop \
  share/icons/hicolor/scalable/apps/korvex.svg share/doc/korvex/README.md; do
  [ -s "$root/$f" ] || fail "$f is missing or empty"
done
[ $failures -eq 0 ] || exit 1

# An installed program that still looks for libraries in the build tree works
# here and nowhere else.
if command -v readelf >/dev/null; then
  for f in korvex bwstool; do
    if readelf -d "$root/bin/$f" | grep -E 'RPATH|RUNPATH' | grep -q -F "$build_dir"; then
      fail "installed $f keeps a run path into the build tree"
    fi
  done
fi

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" LC_ALL=C.UTF-8
bin="$root/bin"
"$bin/bwstool" --help >"$work/help.txt" 2>&1 || fail "bwstool --help exits $?"
grep -q '^usage: bwstool COMMAND' "$work/help.txt" || fail "bwstool --help prints no usage"

event="$work/events/Demo Event.bws"
mkdir -p "$work/events"
"$bin/bwstool" make-event "$event" --names nbo >/dev/null || fail "installed bwstool make-event exits $?"
"$bin/bwstool" make-players "$bin/BMPlayerDB.mdb" --players 100 >/dev/null || fail "make-players exits $?"
# The player database is found next to the installed program.
if "$bin/bwstool" play "$event" --rounds 1 --sections A --seed 1 >"$work/play.log" 2>&1; then
  [ "$("$bin/bwstool" export "$event" ReceivedData | wc -l)" -gt 1 ] || fail "bwstool play stored no scores"
  "$bin/bwstool" check "$event" >/dev/null || fail "bwstool check finds problems after play"
else
  cat "$work/play.log" >&2
  fail "installed bwstool play exits $?"
fi

export KORVEX_AUTO_ANSWER=1
"$bin/korvex" >/dev/null 2>"$work/korvex-bare.err"
rc=$?
[ $rc -eq 1 ] || fail "korvex without parameters exits $rc, not 1"
grep -q 'No Parameters specified' "$work/korvex-bare.err" || fail "korvex without parameters says nothing"
if ! KORVEX_EXIT_AFTER_LOAD=1 "$bin/korvex" "/f:\"$event\"" /s /r >/dev/null 2>"$work/korvex.err"; then
  cat "$work/korvex.err" >&2
  fail "installed korvex did not load the event"
fi
grep -q 'window shown and loaded' "$work/korvex.err" || fail "installed korvex never showed its window"

if command -v man >/dev/null; then
  for page in korvex bwstool; do
    if ! LC_ALL=C MANWIDTH=200 man --warnings -l "$root/share/man/man1/$page.1" >"$work/$page.txt" 2>"$work/$page.err"; then
      fail "man cannot render $page.1"
    elif [ -s "$work/$page.err" ]; then
      cat "$work/$page.err" >&2
      fail "man warns about $page.1"
    fi
  done
  # Each command of the usage text is described on a line of its own, and
  # every option the usage names appears in the page.
  commands=$(sed -n 's/^  \([a-z][a-z-]*\) [A-Z].*/\1/p' "$work/help.txt")
  [ -n "$commands" ] || fail "no commands read from bwstool --help"
  for c in $commands; do
    grep -q -E "^ {7}$c( |$)" "$work/bwstool.txt" || fail "bwstool.1 does not describe the command $c"
  done
  for o in $(grep -o -E -- '--[a-z][a-z-]*' "$work/help.txt" | sort -u); do
    grep -q -F -- "$o" "$work/bwstool.txt" || fail "bwstool.1 does not name the option $o"
  done
fi

desktop="$root/share/applications/korvex.desktop"
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
fi
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$bin/$exec_program" ] || fail "the desktop entry runs '$exec_program', which is not installed"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -s "$root/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon '$icon' is not installed"
if command -v python3 >/dev/null; then
  python3 -c 'import sys, xml.dom.minidom as m; d = m.parse(sys.argv[1]); sys.exit(d.documentElement.tagName != "svg")' \
    "$root/share/icons/hicolor/scalable/apps/korvex.svg" || fail "korvex.svg is not an SVG document"
fi

[ $failures -eq 0 ] && echo "installed layout checked under $root"
exit $((failures > 0))
