#!/bin/sh
# Writes palette files as a starting corpus: colour tables and own "QPAL"
# files by Python's struct, RSDK configuration files by the tests' writer, a
# GIF by ImageMagick and indexed PNGs by Pillow. Each seed is the kind byte
# (0 .act, 1 .col, 2 .qpal, 3 GIF, 4 PNG, 5 game, 6 stage configuration), the
# palette, the 16-bit mask of rows to keep, and the file.
#   make_seeds.sh CORPUS_DIR
set -eu
out=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 16x16 gradient:red-blue -colors 64 "$work/table.gif"
/usr/bin/python3 - "$work" "$root/tests/scene/support" <<'PY'
import struct
import sys
from PIL import Image

work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
import RSDKSceneWriter as rsdk

table = bytes((i * 7 + c * 85) & 255 for i in range(256) for c in range(3))
open(work + "/table.act", "wb").write(table)
open(work + "/table.col", "wb").write(struct.pack("<II", 0x10, 0x100) + table)
rows = lambda mask: struct.pack("<H", mask) + b"".join(table[r * 48:(r + 1) * 48] for r in range(16) if mask >> r & 1)
open(work + "/two.qpal", "wb").write(b"QPAL" + struct.pack("<i", 2) + rows(0x8001) + rows(0x00F0))
open(work + "/many.qpal", "wb").write(b"QPAL" + struct.pack("<i", 300) + rows(1))
Image.linear_gradient("L").resize((16, 16)).convert("P", palette=Image.ADAPTIVE, colors=16).save(
    work + "/table.png")
Image.linear_gradient("L").resize((4, 4)).convert("P", palette=Image.ADAPTIVE, colors=4).save(
    work + "/small.png", bits=2)
warm = [(255, i * 16, 0) for i in range(16)]
open(work + "/game.bin", "wb").write(rsdk.config({"game": True, "object_names": ["Gem"], "banks": {0: {0: warm}, 7: {15: warm}}}))
open(work + "/stage.bin", "wb").write(rsdk.config({"object_names": [], "banks": {2: {3: warm, 4: warm}}}))
PY

seed() {  # seed NAME KIND PALETTE MASK FILE
  printf "\\$(printf '%03o' "$2")\\$(printf '%03o' "$3")\\$(printf '%03o' $(($4 & 255)))\\$(printf '%03o' $(($4 >> 8)))" \
    > "$out/$1"
  cat "$5" >> "$out/$1"
}
seed act 0 0 0 "$work/table.act"
seed act-kept 0 255 43690 "$work/table.act"
seed col 1 3 0 "$work/table.col"
seed qpal 2 1 0 "$work/two.qpal"
seed qpal-many 2 250 0 "$work/many.qpal"
seed gif 3 4 15 "$work/table.gif"
seed png 4 5 0 "$work/table.png"
seed png-2bit 4 6 0 "$work/small.png"
seed game 5 0 0 "$work/game.bin"
seed stage 6 0 0 "$work/stage.bin"
