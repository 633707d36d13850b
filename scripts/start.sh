#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
BUILD_DIR="$root/build-release" "$root/scripts/build.sh" -DORVEL_BUILD_TESTS=OFF
exec "$root/build-release/沃恩剪映小助手"
