#!/bin/sh
# Installs the Debian packages that are missing on a fresh machine, then
# configures and builds. Called by run.sh, test.sh and the bench scripts.
#   setup.sh [--tests] [--bench] BUILD_DIR [extra cmake arguments...]
# Without options only what building and running the engine needs is
# installed; --tests adds what the tests use (GoogleTest, the tools that
# make their inputs, Tiled, Xvfb, assimp's test models), --bench what the
# benchmarks use (Google Benchmark, and LOVE and Lua to compare with).
# With QUERN_BUILD_TARGET set, only that target (and what it needs) is built.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)

PACKAGES="build-essential cmake ninja-build ccache pkg-config
libsdl2-dev libglew-dev libgl1-mesa-dri libegl1 zlib1g-dev
libspng-dev libstb-dev libb64-dev libpolyclipping-dev libgeos-dev libassimp-dev"
TEST_PACKAGES="python3 libgtest-dev libgmock-dev libglm-dev python3-websockets
sox vorbis-tools imagemagick python3-pil fonts-dejavu-core tiled xvfb xauth xdotool assimp-utils
assimp-testmodels"
BENCH_PACKAGES="libbenchmark-dev lua5.4 love imagemagick"

while [ $# -gt 0 ]; do
  case $1 in
    --tests) PACKAGES="$PACKAGES $TEST_PACKAGES" ;;
    --bench) PACKAGES="$PACKAGES $BENCH_PACKAGES" ;;
    *) break ;;
  esac
  shift
done

missing=""
for pkg in $PACKAGES; do
  case " $missing " in *" $pkg "*) continue ;; esac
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
