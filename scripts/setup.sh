#!/bin/sh
# Installs what the engine, its tests and benchmarks need on a fresh Debian
# machine, then configures and builds. Sourced by run.sh and test.sh.
#   setup.sh BUILD_DIR [extra cmake arguments...]
# With QUERN_BUILD_TARGET set, only that target (and what it needs) is built.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)

PACKAGES="build-essential cmake ninja-build ccache pkg-config python3
libsdl2-dev libglew-dev libgl1-mesa-dri libegl1 libglm-dev zlib1g-dev
libspng-dev libstb-dev libb64-dev libpolyclipping-dev libgeos-dev libassimp-dev
libgtest-dev libgmock-dev libbenchmark-dev python3-websockets lua5.4
sox vorbis-tools imagemagick python3-pil love tiled xvfb xauth xdotool assimp-utils
assimp-testmodels"

missing=""
for pkg in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || missing="$missing $pkg"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

BUILD_DIR=$1
shift
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache "$@" >/dev/null
cmake --build "$BUILD_DIR" ${QUERN_BUILD_TARGET:+--target "$QUERN_BUILD_TARGET"}
