#!/bin/sh
# Makes the game folder the data-reader fuzz targets run in: the demo's
# Resources with its scripts compiled, and beside the scene path
# Scenes/Fuzz/ the files the scene readers look for there (an own scene's
# Tileset.png, an RSDK scene's 16x16Tiles.gif and StageConfig.bin, the RSDK
# name lists and game configuration, and a map using the tileset Tiles.tsx
# that the fuzzer writes). Images by ImageMagick, RSDK files by Python.
#   make_game.sh SOURCE_DIR QSLC OUT_DIR
set -eu
src=$1
qslc=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
cp -R "$src/demo/Resources" "$out/Resources"
cp "$src/demo/config.ini" "$out/config.ini"
(cd "$src/demo" && "$qslc" build Scripts "$out/Resources" >/dev/null)

res="$out/Resources"
fuzz="$res/Scenes/Fuzz"
mkdir -p "$fuzz"
cp "$res/Tilesets/Meadow.png" "$fuzz/Tileset.png"
convert "$res/Tilesets/Meadow.png" -background black -flatten -colors 255 "$fuzz/16x16Tiles.gif"

printf 'Blank Object\nPlayer\nGem\nPlank\nTurntable\nTitleCard\nMusic\n' > "$res/ObjectList.txt"
printf 'Position\nWidth\nHeight\nSpeed\nName\nFlipX\n' > "$res/PropertyList.txt"

python3 - "$src/tests/scene/support" "$res" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import RSDKSceneWriter as rsdk

res = sys.argv[2]
grey = [(i * 16, i * 16, i * 16) for i in range(16)]
warm = [(255, i * 16, 0) for i in range(16)]
with open(res + "/Game/GameConfig.bin", "wb") as f:
    f.write(rsdk.config({"game": True, "object_names": ["Gem", "Plank"], "banks": {0: {0: grey, 1: warm}},
                         "sounds": [("Jump.wav", 1)]}))
with open(res + "/Scenes/Fuzz/StageConfig.bin", "wb") as f:
    f.write(rsdk.config({"object_names": ["Gem"], "banks": {0: {2: warm}, 3: {15: grey}}}))
PY

cat > "$fuzz/UsesTiles.tmx" <<'TMX'
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" orientation="orthogonal" renderorder="right-down" width="4" height="2" tilewidth="16" tileheight="16" infinite="0">
 <tileset firstgid="1" source="Tiles.tsx"/>
 <layer id="1" name="Ground" width="4" height="2">
  <data encoding="base64">AQAAAAIAAAADAAAABAAAAAUAAAAGAAAABwAAAAgAAAA=</data>
 </layer>
</map>
TMX
