#!/bin/sh
# Builds the engine and runs the demo game.
set -eu
ROOT=$(cd "$(dirname "$0")" && pwd)
"$ROOT/scripts/setup.sh" "$ROOT/build" -DQUERN_TESTS=OFF -DQUERN_BENCH=OFF
cd "$ROOT/demo"
exec "$ROOT/build/quern" "$@"
