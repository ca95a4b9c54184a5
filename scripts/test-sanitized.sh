#!/bin/sh
# Builds the engine and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan and runs every test headless.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-asan"
"$ROOT/scripts/setup.sh" "$BUILD" -DQUERN_SANITIZE=ON -DQUERN_BENCH=OFF
"$ROOT/scripts/fetch-fixtures.sh" "$BUILD" || echo "warning: test fixtures could not be fetched" >&2

unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)" "$@"
