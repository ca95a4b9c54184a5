#!/bin/sh
# Runs the unit tests once more in a single process, in shuffled order, on the
# build ./test.sh made: state one test leaves behind fails another. The seed
# is printed; QUERN_TEST_SEED=N repeats an order.
#   test-one-process.sh [extra gtest arguments...]
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TESTS="$ROOT/build-test/tests"
[ -x "$TESTS/quern_tests" ] || { echo "run ./test.sh first: $TESTS/quern_tests is missing" >&2; exit 1; }

# Tests that need a process of their own, with the reason for each:
#   Renderers.*, DemoPlayUnderX.*  run under an X server by CTest.
#   LoadGuardTest.*  caps a child's address space a few megabytes above what
#                    the process has mapped: after a thousand tests the heap
#                    that the process keeps (freed, still mapped) is larger
#                    than any of its loads, which then never run out.
SEPARATE="Renderers/*:DemoPlayUnderX.*:LoadGuardTest.*"
# The test framework takes seeds 1 to 99999; 0 would mean "from the clock".
SEED=${QUERN_TEST_SEED:-$(( $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 99999 + 1 ))}
echo "one-process run, seed $SEED (QUERN_TEST_SEED=$SEED repeats it)"

unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
cd "$TESTS"
exec ./quern_tests --gtest_shuffle --gtest_random_seed="$SEED" \
    --gtest_filter="-$SEPARATE" --gtest_brief=1 "$@"
