#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config git ca-certificates \
  libgtk-3-dev libwebkit2gtk-4.1-dev libgl1-mesa-dri \
  xvfb xauth xdotool x11-utils xclip xdg-utils imagemagick fonts-wqy-microhei \
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libpcre2-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libicu-dev libpsl-dev publicsuffix nghttp2-server ccache libsimdjson-dev \
  clang libclang-rt-14-dev python3 openssl curl nodejs >/dev/null
