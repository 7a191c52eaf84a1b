#!/usr/bin/env bash
# Sets up, builds, makes a demo event and runs Korvex on it the way a scoring
# program does (/f:"<event>" /s /r). The event is a fresh one in a temporary
# folder (or the file given as the first argument); the player database goes
# into the program's folder, where Korvex looks for it.
#
# With a display, the window opens: click "Do a Normal  Run". Without one, the
# same run is played unattended (bwstool play, the same routines as the
# window's button) and the file is checked; --window runs the window under
# xvfb-run instead.
set -euo pipefail
cd "$(dirname "$0")/.."
window=0
if [ "${1:-}" = "--window" ]; then
  window=1
  shift
fi
scripts/setup.sh
# Only the two programs it runs: scripts/test.sh builds the tests.
scripts/build.sh korvex bwstool
bin="${KORVEX_BUILD_DIR:-build}/bin"

if [ ! -e "$bin/BMPlayerDB.mdb" ]; then
  "$bin/bwstool" make-players "$bin/BMPlayerDB.mdb" --players 500 >/dev/null
fi
if [ $# -ge 1 ]; then
  event="$(realpath -- "$1")"
else
  workdir="$(mktemp -d)"
  event="$workdir/Demo Event.bws"
  "$bin/bwstool" make-event "$event" >/dev/null
  echo "Demo event: $event (2 sections of 7 tables, 7 rounds of 3 boards, Mitchell)"
fi

launch=("$bin/korvex" "/f:\"$event\"" /s /r)
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "${launch[@]}"
fi
if [ "$window" = 1 ]; then
  echo "No display: running the window under xvfb-run (an invisible X server)."
  exec xvfb-run -a -s '-screen 0 1280x1024x24' "${launch[@]}"
fi
echo "No display: playing the event without a window (scripts/demo.sh --window runs the window under xvfb-run)."
"$bin/bwstool" play "$event" --delay 0
echo
echo "Rows in ReceivedData: $(( $("$bin/bwstool" export "$event" ReceivedData | wc -l) - 1 ))"
"$bin/bwstool" check "$event" && echo "bwstool check: the event file is clean."
