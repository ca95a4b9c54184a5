#!/usr/bin/env python3
"""Writes tile collision files as a starting corpus: own "TCOL" files and
RSDK "TileConfig.bin" files by Python's struct and zlib, and the demo's.
Each seed is the tileset byte and the file.
  make_seeds.py CORPUS_DIR
"""
import os
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def tcol(records, size=16, count=None):
    """records: (ceiling, angle, solid, heights)."""
    out = b"TCOL" + struct.pack("<IB3xI", len(records) if count is None else count, size, 0)
    for ceiling, angle, solid, heights in records:
        out += bytes([ceiling, angle, solid]) + bytes(heights)
    return out


def rsdk_tile(heights, solid, ceiling, angles, behaviour):
    return bytes(heights) + bytes(solid) + bytes([ceiling]) + bytes(angles) + bytes([behaviour])


def rsdk(tiles):
    plain = b"".join(tiles)
    packed = zlib.compress(plain)
    return b"TIL\0" + struct.pack("<I", 4 + len(packed)) + struct.pack(">I", len(plain)) + packed


SLOPE = list(range(16))
FLAT = [8] * 16
SEEDS = {
    "own": (0, tcol([(0, 0, 1, FLAT), (0, 0x20, 1, SLOPE), (1, 0, 1, [4] * 16), (0, 0xFF, 0, FLAT),
                     (1, 0xFF, 1, [16] * 8 + [3] * 8)])),
    "own-second": (1, tcol([(0, 0xE0, 1, SLOPE[::-1])] * 40)),
    "own-many": (0, tcol([(0, 0x10, 1, FLAT)] * 3, count=100000)),
    "own-size": (0, tcol([(0, 0, 1, FLAT + [1, 2])], size=18)),
    "rsdk": (0, rsdk([rsdk_tile(FLAT, [1] * 16, 0, (0, 0xC0, 0x40, 0x80), 0),
                      rsdk_tile(SLOPE, [1] * 8 + [0] * 8, 1, (0x20, 0xC0, 0x20, 0x80), 3)] * 600)),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "tilecollision-corpus"
    os.makedirs(out, exist_ok=True)
    for name, (tileset, data) in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes([tileset]) + data)
    demo = os.path.join(ROOT, "demo", "Resources", "Scenes", "Levels", "TileConfig.bin")
    with open(os.path.join(out, "demo"), "wb") as f:
        f.write(b"\0" + open(demo, "rb").read())


if __name__ == "__main__":
    main()
