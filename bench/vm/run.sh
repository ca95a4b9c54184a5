#!/bin/sh
# Runs every program of bench/vm/programs through `qslc run` and through
# Lua 5.4, checks that both print the same result, and prints each one's
# best processor time of three runs, the ratio, and the geometric mean of the ratios.
# A program with a "// frames: N" line runs with `qslc run --frames N`.
#   bench/vm/run.sh [RUNS]
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
RUNS=${1:-3}
"$ROOT/scripts/setup.sh" "$ROOT/build" -DQUERN_TESTS=OFF -DQUERN_BENCH=OFF
QSLC="$ROOT/build/tools/qslc/qslc"
LUA=lua5.4
command -v "$LUA" >/dev/null || { echo "bench/vm: $LUA is missing (scripts/setup.sh installs it)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quern-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM

# Best processor time (user plus system) in seconds of RUNS runs of a
# command, which other load on the machine disturbs less than wall time;
# its output goes to $WORK/out.
best_time() {
  python3 - "$RUNS" "$WORK/out" "$WORK/err" "$@" <<'PY'
import os, subprocess, sys
runs, out, err, command = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
best = None
for _ in range(runs):
    with open(out, "wb") as o, open(err, "wb") as e:
        child = subprocess.Popen(command, stdout=o, stderr=e)
        _, status, usage = os.wait4(child.pid, 0)
    spent = usage.ru_utime + usage.ru_stime
    best = spent if best is None else min(best, spent)
print("%.3f" % best)
PY
}

printf '%-10s %9s %9s %7s\n' program qsl lua ratio
failed=0
for source in "$ROOT"/bench/vm/programs/*.qsl; do
  name=$(basename "$source" .qsl)
  cd "$WORK"
  # A program that names a frame count runs its Update function per frame.
  frames=$(sed -n 's#^// frames: \([0-9]*\)$#\1#p' "$source")
  qsl=$(best_time "$QSLC" run ${frames:+--frames "$frames"} "$source")
  # What the program printed; the collector's own lines are not its output.
  sed -n -e '/^     INFO: [0-9A-F]*: Freed garbage from /d' -e 's/^     INFO: //p' "$WORK/out" >"$WORK/qsl.txt"
  lua=$(best_time "$LUA" "$ROOT/bench/vm/programs/$name.lua")
  cp "$WORK/out" "$WORK/lua.txt"
  ratio=$(awk -v a="$qsl" -v b="$lua" 'BEGIN { printf "%.2f", a / b }')
  note=""
  if ! cmp -s "$WORK/qsl.txt" "$WORK/lua.txt"; then note="  (results differ)"; failed=1; fi
  printf '%-10s %8ss %8ss %6sx%s\n' "$name" "$qsl" "$lua" "$ratio" "$note"
  echo "$ratio" >>"$WORK/ratios"
done
awk '{ s += log($1); n++ } END { printf "geometric mean of the ratios: %.2fx\n", exp(s / n) }' "$WORK/ratios"
exit $failed
