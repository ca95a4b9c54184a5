#!/bin/sh
# Measures the update time per tick of script entities side by side with
# LOVE 11.4 (Debian's love) in one run on this machine, headless, nothing
# drawn: each workload runs the same logic as engine script classes
# (scripts/, through the real scene frame: bench_entities) and as Lua objects
# updated by a method call each (love/main.lua), ROUNDS rounds taken in turn:
# the engine, LOVE with LuaJIT's compiler off (its interpreter), LOVE as it
# ships (compiler on). Each program prints the median tick of its run; the
# table shows the median of the rounds, and the engine's speed as a fraction
# of the interpreter's (LOVE's time / the engine's time).
#   bench/entities/run.sh [ROUNDS [TICKS]]
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
ROUNDS=${1:-3}
TICKS=${2:-600}
WARMUP=60
"$ROOT/scripts/setup.sh" --bench "$ROOT/build" -DQUERN_TESTS=OFF
command -v love >/dev/null || { echo "bench/entities: love is missing (scripts/setup.sh installs it)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quern-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

# CLASS COUNT: one line per program and round, "PROGRAM MS CHECKSUM".
measure() {
  i=0
  while [ "$i" -lt "$ROUNDS" ]; do
    (cd "$WORK" && "$ROOT/build/bench/entities/bench_entities" "$1" "$2" "$TICKS" "$WARMUP") | report quern
    love "$ROOT/bench/entities/love" "$1" "$2" "$TICKS" "$WARMUP" interp | report love
    love "$ROOT/bench/entities/love" "$1" "$2" "$TICKS" "$WARMUP" jit | report love-jit
    i=$((i + 1))
  done
}

report() {
  awk -v name="$1" '/update ms per tick:/ { ms = $NF } /^checksum:/ { sum = $2 }
    END { print name, ms, sum }'
}

printf '%-14s %10s %10s %7s %10s\n' workload quern love ratio love-jit
failed=0
for workload in "Ball 10000" "Walker 2000"; do
  # shellcheck disable=SC2086
  measure $workload >"$WORK/rounds"
  median() {
    awk -v name="$1" '$1 == name { print $2 }' "$WORK/rounds" | sort -g |
      awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
  }
  quern=$(median quern)
  love=$(median love)
  jit=$(median love-jit)
  ratio=$(awk -v a="$love" -v b="$quern" 'BEGIN { printf "%.2f", a / b }')
  note=""
  if [ "$(awk '{ print $3 }' "$WORK/rounds" | sort -u | wc -l)" -ne 1 ]; then
    note="  (results differ)"
    failed=1
  fi
  printf '%-14s %8sms %8sms %6sx %8sms%s\n' "$workload" "$quern" "$love" "$ratio" "$jit" "$note"
done
echo "update time per tick, median of $ROUNDS rounds of $TICKS ticks; ratio: LOVE's interpreter's time / the engine's"
exit $failed
