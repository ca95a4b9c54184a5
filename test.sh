#!/bin/sh
# Builds the engine and runs every test headless.
set -eu
ROOT=$(cd "$(dirname "$0")" && pwd)
# Asserts stay on, so the tests check the engine's invariants too.
"$ROOT/scripts/setup.sh" --tests --bench "$ROOT/build-test" -DQUERN_ASSERTS=ON
# A failed fetch fails only the tests that need the fixtures.
"$ROOT/scripts/fetch-fixtures.sh" "$ROOT/build-test" || echo "warning: test fixtures could not be fetched" >&2

# No display, no sound card: Mesa's llvmpipe over EGL and SDL's dummy audio.
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy

JOBS=$(nproc)
cd "$ROOT/build-test"
ctest --output-on-failure -j "$JOBS" "$@"
