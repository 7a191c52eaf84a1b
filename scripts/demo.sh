#!/usr/bin/env bash
# Sets up, builds, and launches Korvex the way a scoring program does
# (/f:"<event>" /s /r) on an event file: the one given as the first argument,
# or else a fresh copy of the demo event in a temporary folder, so that the
# repository's reference files are never written.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
korvex="${KORVEX_BUILD_DIR:-build}/bin/korvex"

if [ $# -ge 1 ]; then
  event="$(realpath -- "$1")"
else
  workdir="$(mktemp -d)"
  event="$workdir/event-numeric.bws"
  cp tests/data/event-numeric.bws "$event"
  echo "Demo event: $event"
fi

launch=("$korvex" "/f:\"$event\"" /s /r)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running Korvex under xvfb-run (an invisible X server)."
  exec xvfb-run -a -s '-screen 0 1280x1024x24' "${launch[@]}"
fi
exec "${launch[@]}"
