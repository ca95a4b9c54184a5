#!/bin/sh
# Writes small pictures made by ImageMagick and Pillow, and the demo's own,
# as a starting corpus: each seed is one selector byte (bit 0: named .gif,
# bit 1: palette mode) and the file, once in each mode.
#   make_seeds.sh CORPUS_DIR
set -eu
out=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 16x8 gradient:red-blue -colors 16 "$work/plain.gif"
convert -size 16x8 gradient:red-blue -colors 16 "GIF87:$work/old.gif"
convert -size 16x8 gradient:green-yellow -colors 8 -interlace GIF "$work/interlaced.gif"
convert -size 12x6 xc:white -fill black -draw 'rectangle 2,2 5,4' -transparent white "$work/transparent.gif"
convert -size 8x8 xc:red -size 8x8 xc:blue -size 8x8 gradient: -colors 4 -set delay 10 -loop 0 "$work/animated.gif"
convert -size 300x2 gradient:black-white -colors 256 "$work/wide.gif"
convert -size 8x8 gradient:red-blue -interlace PNG "$work/interlaced.png"
/usr/bin/python3 - "$work" <<'PY'
import sys
from PIL import Image

work = sys.argv[1]
base = Image.linear_gradient("L").resize((9, 7))
for bits in (1, 2, 4, 8):
    indexed = base.convert("P", palette=Image.ADAPTIVE, colors=2 ** bits)
    indexed.save("%s/indexed%d.png" % (work, bits), bits=bits)
trns = base.convert("P", palette=Image.ADAPTIVE, colors=4)
trns.info["transparency"] = 1
trns.save(work + "/indexed-trns.png", transparency=1)
base.save(work + "/grey.png")
base.convert("LA").save(work + "/grey-alpha.png")
base.convert("RGB").save(work + "/rgb.png")
rgba = base.convert("RGBA")
rgba.putalpha(base)
rgba.save(work + "/rgba.png")
base.convert("I").point(lambda v: v * 257).save(work + "/grey16.png")
PY
cp "$root/demo/Resources/Sprites/Player.png" "$work/player.png"
cp "$root/demo/Resources/Tilesets/Meadow.png" "$work/meadow.png"

for file in "$work"/*.gif "$work"/*.png; do
  name=$(basename "$file")
  gif=0
  case "$name" in *.gif) gif=1 ;; esac
  for palette in 0 2; do
    selector=$((gif + palette))
    printf "\\$(printf '%03o' "$selector")" > "$out/$name.$palette"
    cat "$file" >> "$out/$name.$palette"
  done
done
