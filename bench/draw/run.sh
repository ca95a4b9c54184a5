#!/bin/sh
# Measures 2D drawing on the OpenGL renderer side by side with LOVE 11.4
# (Debian's love) in one run on this machine, headless (SDL's offscreen
# driver on Mesa's llvmpipe), vsync off: frames a second of each workload,
# drawn by draw.qsl through the Draw natives (bench_draw) and by
# love/main.lua, ROUNDS rounds taken in turn, engine then LOVE. Each swap
# first waits for the frame's drawing (glFinish, through the frame-trace
# library), so neither program is timed ahead of its rasterizer.
#   fills      5,000 filled rectangles and 2,000 filled circles
#   outlines   the same stroked
#   ellipses   2,000 ellipses filled, then stroked
#   triangles  5,000 filled triangles, then 5,000 lines
#              (every shape in its own colour at half opacity)
#   text       200 lines of 46 characters in a sprite font
#   sprites N  N sprites of one 32 x 32 image at random places
#   mixed N    those N sprites, each with a translucent rectangle and a
#              small circle over it (2,000 without N)
#   bench/draw/run.sh [ROUNDS [WORKLOAD...]]    (3 rounds of every workload)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
ROUNDS=${1:-3}
[ $# -gt 0 ] && shift
WORKLOADS=${*:-"fills outlines ellipses triangles text sprites:2000 sprites:10000 sprites:50000 mixed"}
"$ROOT/scripts/setup.sh" --bench "$ROOT/build" -DQUERN_TESTS=OFF
command -v love >/dev/null || { echo "bench/draw: love is missing (scripts/setup.sh installs it)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quern-bench-draw.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
mkdir -p "$WORK/Resources/Sprites" "$WORK/src" "$WORK/love"
convert -size 32x32 xc:none -fill '#ff8000' -draw 'circle 16,16 16,2' -fill '#2040ff' \
  -draw 'rectangle 10,10 21,21' PNG32:"$WORK/Resources/Sprites/sprite.png"
/usr/bin/python3 "$ROOT/bench/draw/make_font.py" "$WORK/Resources/Sprites/font.png"
cp "$ROOT/bench/draw/draw.qsl" "$WORK/src/init.qsl"
"$ROOT/build/tools/qslc/qslc" build "$WORK/src" "$WORK/Resources" >/dev/null
cp "$WORK/Resources/Sprites/sprite.png" "$WORK/Resources/Sprites/font.png" "$ROOT/bench/draw/love/main.lua" \
  "$ROOT/bench/draw/love/conf.lua" "$WORK/love/"

unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

# The frames a second a program printed, with the finishing swap preloaded.
fps() {
  LD_PRELOAD="$ROOT/build/tools/frametrace/libquern_frametrace.so" QUERN_FRAMETRACE_FINISH=1 "$@" 2>/dev/null |
    sed -n 's/^frames\/s: //p'
}

median() {
  sort -n "$1" | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print 0 }'
}

echo "frames a second, medians of $ROUNDS rounds taken in turn:"
printf '%-16s %10s %10s %8s\n' workload quern love ratio
for workload in $WORKLOADS; do
  name=${workload%%:*}
  count=0
  [ "$name" = mixed ] && count=2000
  [ "$name" != "$workload" ] && count=${workload#*:}
  : >"$WORK/quern.txt"
  : >"$WORK/love.txt"
  i=0
  while [ "$i" -lt "$ROUNDS" ]; do
    (cd "$WORK" && fps "$ROOT/build/bench/draw/bench_draw" "$name" "$count") >>"$WORK/quern.txt"
    fps love "$WORK/love" "$name" "$count" >>"$WORK/love.txt"
    i=$((i + 1))
  done
  quern=$(median "$WORK/quern.txt")
  love=$(median "$WORK/love.txt")
  label=$name
  [ "$count" != 0 ] && label="$name $count"
  printf '%-16s %10.1f %10.1f %8.2f\n' "$label" "$quern" "$love" \
    "$(awk -v q="$quern" -v l="$love" 'BEGIN { print (l > 0 ? q / l : 0) }')"
done
