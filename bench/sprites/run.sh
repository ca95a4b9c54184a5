#!/bin/sh
# Measures the engine side by side with LOVE 11.4 (Debian's love) in one run
# on this machine, headless (SDL's offscreen driver on Mesa's llvmpipe):
#   1. the most sprites drawn per frame at 60 frames a second: one 32 x 32
#      sprite from one sheet at random places in an 800 x 600 window
#      (bench_sprites against love/main.lua), ROUNDS rounds taken in turn;
#      each swap first waits for the frame's drawing (glFinish, through the
#      frame-trace library), so neither program is timed ahead of its
#      rasterizer;
#   2. start-up to the first frame of an empty game (bench_frame first-frame),
#      RUNS runs of each taken in turn.
#   bench/sprites/run.sh [ROUNDS] [RUNS]
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
ROUNDS=${1:-3}
RUNS=${2:-20}
"$ROOT/scripts/setup.sh" --bench "$ROOT/build" -DQUERN_TESTS=OFF
command -v love >/dev/null || { echo "bench/sprites: love is missing (scripts/setup.sh installs it)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quern-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
mkdir -p "$WORK/Resources/Sprites" "$WORK/love" "$WORK/empty"
convert -size 32x32 xc:none -fill '#ff8000' -draw 'circle 16,16 16,2' -fill '#2040ff' \
  -draw 'rectangle 10,10 21,21' PNG32:"$WORK/Resources/Sprites/sprite.png"
cp "$WORK/Resources/Sprites/sprite.png" "$ROOT/bench/sprites/love/main.lua" "$ROOT/bench/sprites/love/conf.lua" \
  "$WORK/love/"
: >"$WORK/empty/main.lua"
printf 'function love.conf(t)\n  t.window.vsync = 0\nend\n' >"$WORK/empty/conf.lua"

unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

# The count a program printed, with the finishing swap preloaded.
sprites() {
  LD_PRELOAD="$ROOT/build/tools/frametrace/libquern_frametrace.so" QUERN_FRAMETRACE_FINISH=1 "$@" 2>/dev/null |
    sed -n 's/^sprites at 60 fps: //p'
}

: >"$WORK/quern.txt"
: >"$WORK/love.txt"
i=0
while [ "$i" -lt "$ROUNDS" ]; do
  (cd "$WORK" && sprites "$ROOT/build/bench/sprites/bench_sprites" Sprites/sprite.png) >>"$WORK/quern.txt"
  sprites love "$WORK/love" >>"$WORK/love.txt"
  i=$((i + 1))
done

summary() {
  sort -n "$2" | awk -v name="$1" '{ v[NR] = $1 } END { printf "%-8s %8d %8d %8d\n", name, v[1], v[int((NR + 1) / 2)], v[NR] }'
}
echo "sprites per frame at 60 frames a second, $ROUNDS rounds each in turn:"
printf '%-8s %8s %8s %8s\n' program min median max
summary quern "$WORK/quern.txt"
summary love "$WORK/love.txt"
echo
"$ROOT/build/bench/frame/bench_frame" first-frame "$RUNS" "$WORK/empty" 2>/dev/null
