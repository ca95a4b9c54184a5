#!/usr/bin/env python3
"""Writes a starting corpus for the scene target: RSDK and own scenes made
with the tests' writers (Python's struct, zlib and hashlib), the demo's
maps and tileset, and Tiled's example maps and tilesets (fetched by
scripts/fetch-fixtures.sh) as they are and with their images pointed at
the demo's tileset. Each seed is the selector byte and the file.
  make_seeds.py CORPUS_DIR [TILED_EXAMPLES_DIR]
"""
import glob
import os
import re
import struct
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "scene", "support"))
import QuernSceneWriter as own  # noqa: E402
import RSDKSceneWriter as rsdk  # noqa: E402

RSDK, OWN, MAP, TILESET = 0, 1, 2, 3
# From Scenes/Fuzz/, where the target writes the file.
DEMO_SHEET = "../../Tilesets/Meadow.png"


def rsdk_scenes():
    ground = {"name": "FG Low", "type": 0, "draw_order": 2, "width": 6, "height": 3,
              "scroll_infos": [(256, 0, 0), (128, 16, 1)], "scroll_indexes": bytes([0, 1] * 24),
              "tiles": [i | (0x400 if i % 3 == 0 else 0) | 0x3000 for i in range(18)]}
    sky = {"name": "Background", "type": 1, "draw_order": 0x10, "width": 2, "height": 2, "tiles": [1023, 5, 6, 7]}
    objects = [
        {"name": "Gem", "attributes": [("Speed", 2), ("Name", 8), ("Width", 9)],
         "entities": [{"slot": 3, "x": 40.5, "y": 16, "values": [7, "blue", (1.5, -2)]},
                      {"slot": 9, "x": 80, "y": 32, "values": [-1, "", (0, 0)]}]},
        {"name": "Player", "entities": [{"slot": 4000, "x": 8, "y": 8}]},
        {"name": "Unknown", "attributes": [("Height", 0)], "entities": [{"slot": 1, "x": 0, "y": 0, "values": [3]}]},
    ]
    return {
        "layers": rsdk.write({"layers": [ground, sky], "objects": objects}),
        "empty": rsdk.write({}),
        "attributes": rsdk.write({"objects": [{"name": "Plank", "attributes": [(n, k) for n, k in zip(
            ["Position", "Width", "Height", "Speed", "Name", "FlipX", "Speed", "Width", "Height", "Name", "FlipX"],
            range(11))], "entities": [{"slot": 2, "x": 1, "y": 2, "values": [
                1, 2, 3, -4, -5, 6, 7, 8, "text", (1, 2), 10]}]}]}),
        "config_magic": rsdk.config({"object_names": ["Gem"]}),
    }


def own_scenes():
    layer = {"name": "Ground", "behavior": 1, "group": 3, "width": 5, "height": 4,
             "scroll_infos": [(256, 0, 0), (64, 8, 1)], "scroll_indexes": bytes([1, 0] * 32),
             "tiles": [(i * 7) | (0x1000 if i % 2 else 0) | 0x30000 for i in range(19)] + [0xFFFFFFFF]}
    hidden = {"name": "Hidden", "group": 0x12, "width": 1, "height": 1, "tiles": [3]}
    classes = [("Gem", [("value", 2), ("label", 8), ("spot", 9), ("tiny", 0)]), ("Plank", [("length", 1)])]
    entities = [
        {"class": "Gem", "x": 12.25, "y": 40, "filter": 1,
         "properties": [("value", 2, 99), ("label", 8, "red"), ("spot", 9, (3.5, 4)), ("tiny", 0, 255),
                        ("missing", 5, 1)]},
        {"class": "Plank", "x": 64, "y": 64, "properties": [("length", 1, 48)]},
        {"class": None, "x": 1, "y": 1},
        {"class": "Nobody", "x": 2, "y": 2, "properties": [("text", 8, "skip me")]},
    ]
    return {
        "scene": own.write({"layers": [layer, hidden], "classes": classes, "entities": entities}),
        "patch": own.write({"version": (0, 2, 1), "layers": [hidden]}),
        "empty": own.write({}),
    }


def tiled_files(folder):
    """(name, selector, text) for the demo's files and the examples found."""
    demo = os.path.join(ROOT, "demo", "Resources")
    files = [(os.path.basename(p), MAP, open(p, "rb").read())
             for p in sorted(glob.glob(os.path.join(demo, "Scenes", "*", "*.tmx")))]
    tsx = open(os.path.join(demo, "Tilesets", "Meadow.tsx"), "rb").read()
    files.append(("Meadow.tsx", TILESET, tsx.replace(b'source="Meadow.png"', b'source="' + DEMO_SHEET.encode() + b'"')))
    if folder and os.path.isdir(folder):
        for path in sorted(glob.glob(os.path.join(folder, "**", "*.t[ms]x"), recursive=True)):
            selector = TILESET if path.endswith(".tsx") else MAP
            files.append((os.path.basename(path), selector, open(path, "rb").read()))
    pointed = []
    for name, selector, text in files:
        moved = re.sub(rb'(<image[^>]*source=")[^"]*"', rb'\g<1>' + DEMO_SHEET.encode() + b'"', text)
        if moved != text:
            pointed.append(("demo-sheet-" + name, selector, moved))
    return files + pointed


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "scene-corpus"
    examples = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build-test", "fixtures", "tiled")
    os.makedirs(out, exist_ok=True)
    seeds = [("rsdk-" + n, RSDK, d) for n, d in rsdk_scenes().items()]
    seeds += [("own-" + n, OWN, d) for n, d in own_scenes().items()]
    seeds += [("tiled-" + n, s, d) for n, s, d in tiled_files(examples)]
    for name, selector, data in seeds:
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes([selector]) + data)
    print("%d seeds in %s" % (len(seeds), out))


if __name__ == "__main__":
    main()
