#!/usr/bin/env bash
# Configures and builds Korvex into ./build (or $KORVEX_BUILD_DIR): the
# targets named as arguments (scripts/build.sh korvex bwstool), or everything,
# tests included.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${KORVEX_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${KORVEX_CMAKE_ARGS:-} >/dev/null
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
