#!/bin/sh
# Builds the engine and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan and runs the tests headless,
# except those that start whole engine processes, compare whole rendered
# frames or play the demo for hundreds of frames: they run the same engine
# code as the unit tests, ten times slower under the sanitizers, and the
# normal build runs them all. The tests that count primitives through a GL
# query are left out too: Mesa's query path leaks a few blocks from its
# generated code, which LeakSanitizer cannot name to suppress.
# Under load LeakSanitizer's own tracer thread now and then crashes at a
# process's exit ("Tracer caught signal 11"), after the test has passed
# and before its leak check could say anything: the crash is inside the
# runtime's own root scan (ScanRangeForPointers), reading an address a few
# kilobytes above zero, and any of the OpenGL tests may be hit. When every
# failure is of that kind, those tests run again on their own, leak check
# and all, up to twice.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-asan"
"$ROOT/scripts/setup.sh" --tests "$BUILD" -DQUERN_SANITIZE=ON -DQUERN_BENCH=OFF
"$ROOT/scripts/fetch-fixtures.sh" "$BUILD" || echo "warning: test fixtures could not be fetched" >&2

unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
cd "$BUILD"
REPORT="$BUILD/sanitized-tests.xml"
ctest --output-on-failure -j "$(nproc)" --output-junit "$REPORT" \
  -E 'Process|Xvfb|DemoGame|DemoPlay|GuideGame|GameFrame|DrawingFrame|Renderers/|AudioNatives|SceneControlNatives|ScenesOfMoreThan65535Vertices|GLDrawingTest.*DrawOnlyThe' "$@" && exit 0
for try in 2 3; do
  python3 "$ROOT/scripts/tracer-crashes-only.py" "$REPORT" || exit 1
  echo "Try $try of the tests whose leak check's tracer crashed:"
  ctest --output-on-failure --rerun-failed --output-junit "$REPORT" && exit 0
done
exit 1
