#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need (only
# those missing), then configures and builds into build/ (or $1).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake ninja-build pkg-config googletest libgtest-dev libbenchmark-dev
          clang libclang-rt-14-dev libpng-dev libsndfile1-dev libsdl2-dev libsdl2-ttf-dev
          fonts-dejavu-core ccache xvfb xauth xdotool imagemagick)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}" >&2
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build_dir="${1:-build}"
shift || true
cmake -S . -B "$build_dir" -G Ninja "$@" >/dev/null
# DOVA_TARGET names one target to build instead of everything.
cmake --build "$build_dir" -j"$(nproc)" ${DOVA_TARGET:+--target "$DOVA_TARGET"}
