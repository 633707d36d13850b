#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default: build) with JOBS parallel jobs (default: the
# number of processors); with CONFIGURE_ONLY=1 it only configures. Extra arguments go to cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
gen=()
tool=()
if command -v ninja >/dev/null; then
  gen=(-G Ninja)
  # A log (output not a terminal) gets the compiler's messages without a line per file.
  [ -t 1 ] || tool=(-- --quiet)
fi
# ccache, where present, shares object files between build trees and runs.
# Paths below the checkout are hashed relative to it, so that checkouts in other folders hit.
if command -v ccache >/dev/null; then
  gen+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi
cmake -S "$root" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
[ "${CONFIGURE_ONLY:-0}" = 1 ] || cmake --build "$build" -j "${JOBS:-$(nproc)}" "${tool[@]}"
