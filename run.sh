#!/bin/sh
# Builds the engine and runs the demo game.
#   ./run.sh [engine arguments...]         the demo from demo/Resources
#   ./run.sh --pack [engine arguments...]  the demo from a data pack: packs
#       demo/Resources into Data.quern in a temporary game folder (removed
#       afterwards) and runs the engine there
# Either way the scripts in demo/Scripts are first compiled with qslc into
# demo/Resources/Objects.
set -eu
ROOT=$(cd "$(dirname "$0")" && pwd)
"$ROOT/scripts/setup.sh" "$ROOT/build" -DQUERN_TESTS=OFF -DQUERN_BENCH=OFF
# The demo's scripts are compiled into its Resources folder on every run.
(cd "$ROOT/demo" && "$ROOT/build/tools/qslc/qslc" build Scripts Resources >/dev/null)

if [ "${1:-}" != "--pack" ]; then
  cd "$ROOT/demo"
  exec "$ROOT/build/quern" "$@"
fi

shift
GAME=$(mktemp -d "${TMPDIR:-/tmp}/quern-demo.XXXXXX")
trap 'rm -rf "$GAME"' EXIT INT TERM
"$ROOT/build/tools/quern-pack/quern-pack" --compress --scramble "$ROOT/demo/Resources" "$GAME/Data.quern"
cp "$ROOT/demo/config.ini" "$GAME/"
cd "$GAME"
status=0
"$ROOT/build/quern" "$@" || status=$?
exit $status
