#!/bin/sh
# Runs every program of bench/vm/programs through `qslc run` and through
# Lua 5.4, checks that both print the same result, and prints each one's
# median processor time of RUNS runs, the ratio of the medians, and the
# geometric mean of the ratios. The two commands run in turn (qsl, lua,
# qsl, lua, ...), so that a change in the machine's load during the call
# touches both alike.
# A program with a "// frames: N" line runs with `qslc run --frames N`.
#   bench/vm/run.sh [RUNS [PROGRAM...]]   (default 5 runs, every program)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
RUNS=${1:-5}
[ $# -gt 0 ] && shift
ONLY=" $* "
"$ROOT/scripts/setup.sh" --bench "$ROOT/build" -DQUERN_TESTS=OFF -DQUERN_BENCH=OFF
QSLC="$ROOT/build/tools/qslc/qslc"
LUA=lua5.4
command -v "$LUA" >/dev/null || { echo "bench/vm: $LUA is missing (scripts/setup.sh installs it)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quern-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM

# Median processor time (user plus system) in seconds of RUNS runs of each
# of two commands, taken in turn; processor time is disturbed less than wall
# time by other load on the machine. Prints "QSL LUA"; the first command's
# output goes to $WORK/qsl.out, the second's to $WORK/lua.out.
median_times() {
  python3 - "$RUNS" "$WORK" "$@" <<'PY'
import os, statistics, subprocess, sys
runs, work, args = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
split = args.index("--")
commands = {"qsl": args[:split], "lua": args[split + 1:]}
spent = {"qsl": [], "lua": []}
for _ in range(runs):
    for name, command in commands.items():
        with open(os.path.join(work, name + ".out"), "wb") as o, open(os.path.join(work, "err"), "wb") as e:
            child = subprocess.Popen(command, stdout=o, stderr=e)
            _, status, usage = os.wait4(child.pid, 0)
        spent[name].append(usage.ru_utime + usage.ru_stime)
print("%.3f %.3f" % (statistics.median(spent["qsl"]), statistics.median(spent["lua"])))
PY
}

printf '%-10s %9s %9s %7s\n' program qsl lua ratio
failed=0
for source in "$ROOT"/bench/vm/programs/*.qsl; do
  name=$(basename "$source" .qsl)
  [ "$ONLY" = "  " ] || case "$ONLY" in *" $name "*) ;; *) continue ;; esac
  cd "$WORK"
  # A program that names a frame count runs its Update function per frame.
  frames=$(sed -n 's#^// frames: \([0-9]*\)$#\1#p' "$source")
  times=$(median_times "$QSLC" run ${frames:+--frames "$frames"} "$source" -- "$LUA" "$ROOT/bench/vm/programs/$name.lua")
  qsl=${times% *}
  lua=${times#* }
  # What the program printed; the collector's own lines are not its output.
  sed -n -e '/^     INFO: [0-9A-F]*: Freed garbage from /d' -e 's/^     INFO: //p' "$WORK/qsl.out" >"$WORK/qsl.txt"
  ratio=$(awk -v a="$qsl" -v b="$lua" 'BEGIN { printf "%.2f", a / b }')
  note=""
  if ! cmp -s "$WORK/qsl.txt" "$WORK/lua.out"; then note="  (results differ)"; failed=1; fi
  printf '%-10s %8ss %8ss %6sx%s\n' "$name" "$qsl" "$lua" "$ratio" "$note"
  echo "$ratio" >>"$WORK/ratios"
done
awk '{ s += log($1); n++ } END { printf "geometric mean of the ratios: %.2fx\n", exp(s / n) }' "$WORK/ratios"
exit $failed
