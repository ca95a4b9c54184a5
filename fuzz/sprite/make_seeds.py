#!/usr/bin/env python3
"""Writes sprite animation files ("SPR" and a zero byte) with Python's
struct as a starting corpus, with the demo's own; their sheets are pictures
of the fuzzing game, named in each form the reader resolves.
  make_seeds.py CORPUS_DIR
"""
import os
import shutil
import struct
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def string(text):
    data = text.encode() + b"\0"
    return bytes([len(data)]) + data


def frame(sheet, duration, ident, x, y, w, h, ox, oy, boxes):
    out = struct.pack("<BhHHHHHhh", sheet, duration, ident, x, y, w, h, ox, oy)
    return out + b"".join(struct.pack("<hhhh", *box) for box in boxes)


def sprite(sheets, box_count, animations):
    """animations: (name, speed, loop, flags, frames); a frame is the
    arguments of frame() without its boxes, which are made up here."""
    total = sum(len(a[4]) for a in animations)
    out = b"SPR\0" + struct.pack("<I", total) + bytes([len(sheets)]) + b"".join(string(s) for s in sheets)
    out += bytes([box_count]) + b"".join(string("Dummy") for _ in range(box_count))
    out += struct.pack("<H", len(animations))
    for name, speed, loop, flags, frames in animations:
        out += string(name) + struct.pack("<HHBB", len(frames), speed, loop, flags)
        for i, f in enumerate(frames):
            boxes = [(-8 - i, -16, 8, i) for _ in range(box_count)]
            out += frame(*f, boxes)
    return out


SEEDS = {
    "relative": sprite(["./Player.png"], 0, [
        ("Idle", 1, 0, 0, [(0, 30, 0, 0, 0, 32, 40, -16, -20), (0, 30, 1, 32, 0, 32, 40, -16, -20)]),
        ("Run", 2, 1, 3, [(0, -1, 2, 64, 0, 32, 40, -16, -20)])]),
    "hitboxes": sprite(["Player.png", "Sprites/Player.png"], 2, [
        ("Hit", 256, 0, 1, [(1, 4, 7, 0, 0, 16, 16, 0, 0), (0, 0, 0, 16, 16, 16, 16, -8, -8)])]),
    "two-sheets": sprite(["../Tilesets/Meadow.png", "../Scenes/Fuzz/16x16Tiles.gif"], 1, [
        ("Tiles", 1, 5, 0, [(0, 8, 0, 0, 0, 16, 16, 0, 0), (1, 8, 0, 240, 144, 16, 16, 0, 0)]),
        ("Outside", 65535, 255, 255, [(7, 1, 65535, 65535, 65535, 65535, 65535, -32768, 32767)])]),
    "no-sheet": sprite(["Missing.png", "bad.bmp"], 0, [("Empty", 0, 0, 0, [])]),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "sprite-corpus"
    os.makedirs(out, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(out, name + ".bin"), "wb") as f:
            f.write(data)
    shutil.copy(os.path.join(ROOT, "demo", "Resources", "Sprites", "Player.bin"), os.path.join(out, "demo.bin"))


if __name__ == "__main__":
    main()
