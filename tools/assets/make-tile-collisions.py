#!/usr/bin/python3
"""Makes the engine's tile collision file from a collision mask of a tileset.

    tools/assets/make-tile-collisions.py MASK.png OUT.bin

The mask is an image of the tileset's size and layout in which the pixels a
body stands on are opaque (in an image without transparency: not black).
It is cut into 16 by 16 tiles, the size of the engine's collision shapes,
left to right and then down, as the engine cuts a tileset image; each tile
of the mask becomes the shape of the tile in the same place. The engine
reads OUT.bin as TileConfig.bin in the folder of the scenes it serves.

Each column of a tile is solid from its topmost solid pixel down to the
tile's bottom, and the surface angle runs from its first to its last solid
column. A tile whose solid columns all start at its top edge and do not all
reach its bottom is a ceiling piece, solid from the top down to each
column's lowest solid pixel. A column with a gap is solid all along.

Needs Pillow (Debian's python3-pil).
"""
import math
import struct
import sys

TILE = 16
EMPTY = 0xFF


class MaskError(Exception):
    pass


def load_mask(path):
    try:
        from PIL import Image
    except ImportError:
        raise MaskError("reading images needs Pillow (sudo apt-get install python3-pil)")
    try:
        image = Image.open(path)
        image.load()
    except (OSError, ValueError) as error:
        raise MaskError("cannot read the mask %s: %s" % (path, error))
    has_alpha = image.mode in ("RGBA", "LA", "PA") or "transparency" in image.info
    if has_alpha:
        alpha = image.convert("RGBA").getchannel("A")
        return alpha.point(lambda a: 255 if a >= 128 else 0)
    return image.convert("L").point(lambda v: 255 if v > 0 else 0)


def column_runs(solid, ox, oy):
    """Per column of the tile at (ox, oy): (top, bottom) rows of its solid
    pixels, or None."""
    runs = []
    for x in range(TILE):
        rows = [y for y in range(TILE) if solid[ox + x, oy + y]]
        runs.append((rows[0], rows[-1]) if rows else None)
    return runs


def surface_angle(heights):
    """The angle of the surface through the first and last solid columns'
    heights, in 256ths of a turn, clockwise with y down: 0 flat, 0x20 a
    floor falling 45 degrees to the right, 0xE0 one rising."""
    columns = [x for x, h in enumerate(heights) if h != EMPTY]
    if len(columns) < 2:
        return 0
    first, last = columns[0], columns[-1]
    turn = math.atan2(heights[last] - heights[first], last - first) / (2 * math.pi)
    return int(round(turn * 256)) & 0xFF


def tile_record(solid, ox, oy):
    """(ceiling flag, angle, solid flag, heights) of one tile. A floor's
    height is its top row; a ceiling's counts up from the tile's bottom."""
    runs = column_runs(solid, ox, oy)
    filled = [r for r in runs if r]
    if not filled:
        return 0, 0, 0, [EMPTY] * TILE
    ceiling = all(top == 0 for top, _ in filled) and any(bottom < TILE - 1 for _, bottom in filled)
    if ceiling:
        heights = [TILE - 1 - r[1] if r else EMPTY for r in runs]
        # A ceiling stores its roof's angle: a floor of the same heights
        # turned upside down.
        return 1, (0x80 - surface_angle(heights)) & 0xFF, 1, heights
    heights = [r[0] if r else EMPTY for r in runs]
    return 0, surface_angle(heights), 1, heights


def make_tile_collisions(mask_path, out_path):
    solid = load_mask(mask_path)
    columns, rows = solid.width // TILE, solid.height // TILE
    if columns == 0 or rows == 0:
        raise MaskError("the mask %s is smaller than one %d by %d tile" % (mask_path, TILE, TILE))
    pixels = solid.load()
    records = [tile_record(pixels, (t % columns) * TILE, (t // columns) * TILE) for t in range(columns * rows)]
    # Magic, record count, tile size, then seven bytes the engine skips.
    out = b"TCOL" + struct.pack("<IB3xI", len(records), TILE, 0)
    for ceiling, angle, solid_flag, heights in records:
        out += bytes([ceiling, angle, solid_flag]) + bytes(heights)
    with open(out_path, "wb") as f:
        f.write(out)
    solid_count = sum(1 for r in records if r[2])
    ceilings = sum(1 for r in records if r[0])
    print("Wrote %s: %d tiles, %d solid (%d ceiling pieces)" % (out_path, len(records), solid_count, ceilings))


def main():
    args = sys.argv[1:]
    if args in (["-h"], ["--help"]):
        print(__doc__.strip())
        return 0
    if len(args) != 2:
        print("usage: make-tile-collisions.py MASK.png OUT.bin", file=sys.stderr)
        return 2
    try:
        make_tile_collisions(args[0], args[1])
    except MaskError as error:
        print("make-tile-collisions: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
