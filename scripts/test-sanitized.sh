#!/bin/sh
# Builds the engine and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan and runs the tests headless,
# except those that start whole engine processes, compare whole rendered
# frames or play the demo for hundreds of frames: they run the same engine
# code as the unit tests, ten times slower under the sanitizers, and the
# normal build runs them all. The tests that count primitives through a GL
# query are left out too: Mesa's query path leaks a few blocks from its
# generated code, which LeakSanitizer cannot name to suppress.
# The YUV shader test is left out as well: at the process's exit, while
# other tests load the machine, LeakSanitizer's own tracer thread crashes
# ("Tracer caught signal 11") after the test has passed; alone it passes
# under the sanitizers, and the normal build runs it.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-asan"
"$ROOT/scripts/setup.sh" --tests "$BUILD" -DQUERN_SANITIZE=ON -DQUERN_BENCH=OFF
"$ROOT/scripts/fetch-fixtures.sh" "$BUILD" || echo "warning: test fixtures could not be fetched" >&2

unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)" \
  -E 'Process|Xvfb|DemoGame|DemoPlay|GuideGame|GameFrame|DrawingFrame|Renderers/|AudioNatives|SceneControlNatives|ScenesOfMoreThan65535Vertices|GLDrawingTest.*DrawOnlyThe|GLShaderDrawTest.YUVPlanesConvertToRGB' "$@"
