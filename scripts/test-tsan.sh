#!/bin/sh
# Builds the test binary with ThreadSanitizer in build-tsan and runs, headless,
# the tests that start threads: script threads and the global lock, the
# collector beside them, the error dialog's thread, HTTP downloads, the
# audio device's mixing thread, and XML parses on two threads at once. The
# rest of the engine runs on one thread and is left to the other builds. A
# race reported fails its test.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-tsan"
QUERN_BUILD_TARGET=quern_tests "$ROOT/scripts/setup.sh" --tests "$BUILD" -DQUERN_TSAN=ON -DQUERN_BENCH=OFF

unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
export TSAN_OPTIONS="second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
cd "$BUILD"
# ThreadSanitizer needs the fixed address layout it was built for; kernels
# that randomise more address bits than it expects make it stop at start-up.
setarch "$(uname -m)" -R ctest --output-on-failure -j "$(nproc)" \
  -R 'Thread|GlobalLock|AWaitLets|ErrorDialog|AudioManager|MusicStack|AudioNatives|SceneSound|SocketNatives|NativeWaits|WaitTest' "$@"
