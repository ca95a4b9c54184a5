#!/bin/sh
# Builds the engine and runs every test headless.
set -eu
ROOT=$(cd "$(dirname "$0")" && pwd)
"$ROOT/scripts/setup.sh" "$ROOT/build-test"
"$ROOT/scripts/fetch-fixtures.sh" "$ROOT/build-test"

# No display, no sound card: Mesa's llvmpipe over EGL and SDL's dummy audio.
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy

JOBS=$(nproc)
cd "$ROOT/build-test"
ctest --output-on-failure -j "$JOBS" "$@"
