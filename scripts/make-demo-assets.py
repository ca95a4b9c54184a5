#!/usr/bin/python3
"""Draws the demo game's images and writes its maps, sprite files and sounds.

    scripts/make-demo-assets.py [RESOURCES_DIR]   (default: demo/Resources)

The tileset and the player's sprite sheet are drawn here with Pillow; the
maps are written in Tiled's TMX format (Base64 zlib layers, an external TSX
tileset with tile animations). The asset tools of tools/assets make the
rest, from inputs written to demo/Assets as a developer would write them:
the player's sprite file from a description of its animations, the
meadow's tile collision file from a collision mask of the tileset, and the
sprite font of the title screen from DejaVu Sans (Debian's
fonts-dejavu-core). The sound effects are made with sox, and the music is
played here note by note and encoded with oggenc. Run it again after
changing anything below (it writes the same files each time); the output is
committed so that the demo runs without it.
"""
import base64
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave
import zlib

from PIL import Image, ImageDraw

# Tiles are drawn 32 pixels square, but the maps are made of 16-pixel cells,
# the size of the engine's tile collision records: each tile is placed as
# its four quarters.
TILE = 32
CELL = 16
COLUMNS = 8

# Tile ids of the tileset, in 32-pixel tiles.
GRASS, DIRT, STONE, SLOPE_UP, SLOPE_DOWN, WATER, WATER2, WATER3 = range(8)
FLOWER, BUSH, CLOUD_L, CLOUD_R, PLANK, DOOR, HILL, BRICK = range(8, 16)
HILL_UP, HILL_DOWN = range(16, 18)
# One sky tile per map row: a gradient from the top of the screen down.
SKY_FIRST, SKY_ROWS = 24, 15
TILE_COUNT = SKY_FIRST + SKY_ROWS

SKY = (0, 0, 0, 0)
GRASS_LIGHT = (118, 200, 72, 255)
GRASS_DARK = (70, 150, 48, 255)
DIRT_COLOUR = (150, 98, 54, 255)
DIRT_SPECK = (118, 74, 40, 255)
STONE_COLOUR = (128, 132, 148, 255)
STONE_EDGE = (88, 92, 108, 255)
HILL_COLOUR = (96, 164, 120, 255)


def tile_box(tile_id):
    x = (tile_id % COLUMNS) * TILE
    y = (tile_id // COLUMNS) * TILE
    return x, y


def speckle(draw, ox, oy, colour, seed):
    # A fixed pattern, so that the image is the same on every run.
    for i in range(10):
        x = (seed * 7 + i * 13) % (TILE - 4) + 2
        y = (seed * 11 + i * 17) % (TILE - 12) + 10
        draw.rectangle([ox + x, oy + y, ox + x + 1, oy + y + 1], fill=colour)


def draw_ground(draw, tile_id, profile):
    """Dirt under a grass edge; profile(x) is the surface row of column x."""
    ox, oy = tile_box(tile_id)
    for x in range(TILE):
        top = profile(x)
        if top >= TILE:
            continue
        draw.line([ox + x, oy + top, ox + x, oy + TILE - 1], fill=DIRT_COLOUR)
        draw.line([ox + x, oy + top, ox + x, oy + min(TILE - 1, top + 5)], fill=GRASS_LIGHT)
        draw.point((ox + x, oy + min(TILE - 1, top + 6)), fill=GRASS_DARK)


def draw_water(draw, tile_id, phase):
    ox, oy = tile_box(tile_id)
    draw.rectangle([ox, oy + 6, ox + TILE - 1, oy + TILE - 1], fill=(52, 112, 210, 220))
    for x in range(TILE):
        wave = 4 + ((x + phase * 4) // 4) % 3
        draw.line([ox + x, oy + wave, ox + x, oy + 7], fill=(140, 200, 255, 230))


def draw_tileset(path):
    image = Image.new("RGBA", (COLUMNS * TILE, ((TILE_COUNT + COLUMNS - 1) // COLUMNS) * TILE), SKY)
    draw = ImageDraw.Draw(image)
    draw_ground(draw, GRASS, lambda x: 0)
    ox, oy = tile_box(DIRT)
    draw.rectangle([ox, oy, ox + TILE - 1, oy + TILE - 1], fill=DIRT_COLOUR)
    speckle(draw, ox, oy, DIRT_SPECK, 3)
    ox, oy = tile_box(STONE)
    draw.rectangle([ox, oy, ox + TILE - 1, oy + TILE - 1], fill=STONE_EDGE)
    draw.rectangle([ox + 1, oy + 1, ox + 14, oy + 14], fill=STONE_COLOUR)
    draw.rectangle([ox + 17, oy + 1, ox + 30, oy + 14], fill=STONE_COLOUR)
    draw.rectangle([ox + 1, oy + 17, ox + 30, oy + 30], fill=STONE_COLOUR)
    draw_ground(draw, SLOPE_UP, lambda x: TILE - 1 - x)
    draw_ground(draw, SLOPE_DOWN, lambda x: x)
    for phase, tile_id in enumerate((WATER, WATER2, WATER3)):
        draw_water(draw, tile_id, phase)
    ox, oy = tile_box(FLOWER)
    draw.line([ox + 16, oy + 18, ox + 16, oy + 31], fill=GRASS_DARK, width=2)
    for dx, dy in ((-4, 0), (4, 0), (0, -4), (0, 4)):
        draw.ellipse([ox + 13 + dx, oy + 11 + dy, ox + 19 + dx, oy + 17 + dy], fill=(250, 110, 150, 255))
    draw.ellipse([ox + 13, oy + 11, ox + 19, oy + 17], fill=(255, 220, 80, 255))
    ox, oy = tile_box(BUSH)
    for cx, cy, r in ((9, 22, 9), (22, 22, 9), (16, 15, 10)):
        draw.ellipse([ox + cx - r, oy + cy - r, ox + cx + r, oy + cy + r], fill=GRASS_DARK)
    draw.ellipse([ox + 11, oy + 9, ox + 17, oy + 14], fill=GRASS_LIGHT)
    for tile_id, centre in ((CLOUD_L, 28), (CLOUD_R, 4)):
        ox, oy = tile_box(tile_id)
        for dx, dy, r in ((0, 18, 11), (-12, 22, 8), (12, 22, 8)):
            x0, y0 = ox + centre + dx, oy + dy
            draw.ellipse([max(ox, x0 - r), y0 - r, min(ox + TILE - 1, x0 + r), min(oy + TILE - 1, y0 + r)],
                         fill=(255, 255, 255, 235))
    ox, oy = tile_box(PLANK)
    draw.rectangle([ox, oy, ox + TILE - 1, oy + 9], fill=(120, 72, 36, 255))
    draw.rectangle([ox, oy + 1, ox + TILE - 1, oy + 7], fill=(186, 124, 64, 255))
    draw.line([ox + 15, oy + 1, ox + 15, oy + 7], fill=(120, 72, 36, 255))
    ox, oy = tile_box(DOOR)
    draw.rectangle([ox + 4, oy + 2, ox + 27, oy + TILE - 1], fill=(92, 52, 24, 255))
    draw.rectangle([ox + 7, oy + 5, ox + 24, oy + TILE - 1], fill=(170, 104, 48, 255))
    draw.ellipse([ox + 19, oy + 17, ox + 22, oy + 20], fill=(255, 220, 80, 255))
    ox, oy = tile_box(HILL)
    draw.rectangle([ox, oy, ox + TILE - 1, oy + TILE - 1], fill=HILL_COLOUR)
    ox, oy = tile_box(BRICK)
    draw.rectangle([ox, oy, ox + TILE - 1, oy + TILE - 1], fill=(150, 52, 40, 255))
    for row in range(4):
        y = oy + row * 8
        draw.line([ox, y, ox + TILE - 1, y], fill=(210, 190, 170, 255))
        shift = 0 if row % 2 == 0 else 8
        for x in range(shift, TILE, 16):
            draw.line([ox + x, y, ox + x, y + 7], fill=(210, 190, 170, 255))
    for tile_id, profile in ((HILL_UP, lambda x: TILE - 1 - x), (HILL_DOWN, lambda x: x)):
        ox, oy = tile_box(tile_id)
        for x in range(TILE):
            draw.line([ox + x, oy + profile(x), ox + x, oy + TILE - 1], fill=HILL_COLOUR)
    for row in range(SKY_ROWS):
        ox, oy = tile_box(SKY_FIRST + row)
        for y in range(TILE):
            t = (row * TILE + y) / (SKY_ROWS * TILE - 1)
            colour = tuple(int(a + (b - a) * t) for a, b in zip((70, 130, 230), (200, 230, 255))) + (255,)
            draw.line([ox, oy + y, ox + TILE - 1, oy + y], fill=colour)
    image.save(path)
    return image.size


# ---- the player's sprite sheet and animation file --------------------------

FRAME_W, FRAME_H = 32, 40
# (name, speed, loop frame, [(leg swing, arm swing, body bob)...]); DURATIONS
# gives each animation's frame duration.
ANIMATIONS = [
    ("Idle", 1, 0, [(0, 0, 0), (0, 0, 1)]),
    ("Walk", 1, 0, [(5, -4, 0), (0, 0, 1), (-5, 4, 0), (0, 0, 1)]),
    ("Jump", 1, 0, [(7, -7, 0)]),
]
DURATIONS = {"Idle": 30, "Walk": 8, "Jump": 60}


def draw_player_frame(draw, ox, swing, arm, bob):
    skin, shirt, trousers = (250, 210, 170, 255), (52, 96, 220, 255), (60, 52, 90, 255)
    hip_y = 28 + bob
    draw.line([ox + 13, hip_y, ox + 13 + swing, 38], fill=trousers, width=4)
    draw.line([ox + 19, hip_y, ox + 19 - swing, 38], fill=trousers, width=4)
    draw.rectangle([ox + 10, 14 + bob, ox + 22, hip_y], fill=shirt)
    draw.line([ox + 8, 16 + bob, ox + 8 + arm, 27 + bob], fill=skin, width=3)
    draw.line([ox + 24, 16 + bob, ox + 24 - arm, 27 + bob], fill=skin, width=3)
    draw.ellipse([ox + 9, 1 + bob, ox + 23, 15 + bob], fill=skin)
    draw.pieslice([ox + 8, 0 + bob, ox + 24, 14 + bob], 180, 360, fill=(200, 40, 40, 255))
    draw.rectangle([ox + 19, 6 + bob, ox + 20, 8 + bob], fill=(30, 30, 30, 255))


def draw_player(path):
    frame_count = sum(len(frames) for _, _, _, frames in ANIMATIONS)
    image = Image.new("RGBA", (frame_count * FRAME_W, FRAME_H), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    index = 0
    for _, _, _, frames in ANIMATIONS:
        for swing, arm, bob in frames:
            draw_player_frame(draw, index * FRAME_W, swing, arm, bob)
            index += 1
    image.save(path)


def write_sprite_description(path, sheet_path):
    """The player's animations as make-sprite.py reads them: the frames lie
    side by side, and the entity's position is the middle of a frame."""
    lines = ["# The demo's player, written by scripts/make-demo-assets.py.",
             "sheet %s" % os.path.relpath(sheet_path, os.path.dirname(path)),
             "grid %d %d" % (FRAME_W, FRAME_H), ""]
    first = 0
    for name, speed, loop, frames in ANIMATIONS:
        lines.append("animation %s duration %d speed %d loop %d" % (name, DURATIONS[name], speed, loop))
        last = first + len(frames) - 1
        lines.append("frames %d" % first if last == first else "frames %d-%d" % (first, last))
        first = last + 1
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def run_tool(name, *args):
    subprocess.run([os.path.join(TOOLS, name)] + list(args), check=True, stdout=subprocess.DEVNULL)


# ---- maps -------------------------------------------------------------------

def encode_layer(cells):
    raw = b"".join(struct.pack("<I", c) for c in cells)
    return base64.b64encode(zlib.compress(raw, 9)).decode("ascii")


class Map:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.layers = []
        self.objects = []
        self.properties = []

    def layer(self, name, visible=True):
        cells = [0] * (self.width * self.height * 4)
        self.layers.append((name, cells, visible))
        return cells

    def put(self, cells, x, y, tile_id):
        """Places a tile at (x, y) in tiles: four cells."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            return
        for dy in range(2):
            for dx in range(2):
                cells[(2 * y + dy) * self.cell_width() + 2 * x + dx] = quarter(tile_id, dx, dy) + 1

    def cell_width(self):
        return self.width * 2

    def add_object(self, name, x, y, properties=(), size=None):
        self.objects.append((name, x, y, properties, size))

    def write(self, path, tileset_source):
        lines = ['<?xml version="1.0" encoding="UTF-8"?>',
                 '<map version="1.10" tiledversion="1.10.2" orientation="orthogonal" renderorder="right-down" '
                 'width="%d" height="%d" tilewidth="%d" tileheight="%d" infinite="0" nextlayerid="%d" '
                 'nextobjectid="%d">' % (self.width * 2, self.height * 2, CELL, CELL, len(self.layers) + 2,
                                         len(self.objects) + 1)]
        if self.properties:
            lines.append(' <properties>')
            for name, kind, value in self.properties:
                lines.append('  <property name="%s" type="%s" value="%s"/>' % (name, kind, value))
            lines.append(' </properties>')
        lines.append(' <tileset firstgid="1" source="%s"/>' % tileset_source)
        for number, (name, cells, visible) in enumerate(self.layers, 1):
            hidden = '' if visible else ' visible="0"'
            lines.append(' <layer id="%d" name="%s" width="%d" height="%d"%s>' % (number, name, self.width * 2,
                                                                                 self.height * 2, hidden))
            lines.append('  <data encoding="base64" compression="zlib">')
            lines.append('   ' + encode_layer(cells))
            lines.append('  </data>')
            lines.append(' </layer>')
        lines.append(' <objectgroup id="%d" name="Objects">' % (len(self.layers) + 1))
        for number, (name, x, y, properties, size) in enumerate(self.objects, 1):
            attributes = 'id="%d" name="%s" x="%d" y="%d"' % (number, name, x, y)
            if size:
                attributes += ' width="%d" height="%d"' % size
            if not properties:
                lines.append('  <object %s/>' % attributes)
                continue
            lines.append('  <object %s>' % attributes)
            lines.append('   <properties>')
            for prop_name, kind, value in properties:
                lines.append('    <property name="%s" type="%s" value="%s"/>' % (prop_name, kind, value))
            lines.append('   </properties>')
            lines.append('  </object>')
        lines.append(' </objectgroup>')
        lines.append('</map>')
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")


def quarter(tile_id, dx, dy):
    """The cell id of a quarter of a tile in the tileset cut into cells."""
    return (tile_id // COLUMNS * 2 + dy) * COLUMNS * 2 + tile_id % COLUMNS * 2 + dx


def write_tileset(path, image_source, image_size):
    width, height = image_size
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<tileset version="1.10" tiledversion="1.10.2" name="Meadow" tilewidth="%d" tileheight="%d" '
             'tilecount="%d" columns="%d">' % (CELL, CELL, (width // CELL) * (height // CELL), width // CELL),
             ' <image source="%s" width="%d" height="%d"/>' % (image_source, width, height)]
    # Each quarter of the water animates through the same quarter of the
    # water's frames.
    for dy in range(2):
        for dx in range(2):
            lines += [' <tile id="%d">' % quarter(WATER, dx, dy), '  <animation>']
            for frame in (WATER, WATER2, WATER3, WATER2):
                lines.append('   <frame tileid="%d" duration="250"/>' % quarter(frame, dx, dy))
            lines += ['  </animation>', ' </tile>']
    lines.append('</tileset>')
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


# ---- tile collision ----------------------------------------------------------

SOLID_TILES = (GRASS, DIRT, STONE, SLOPE_UP, SLOPE_DOWN)


def draw_collision_mask(path, tileset_path):
    """The tileset with only the tiles a body stands on: the input of
    make-tile-collisions.py, whose opaque pixels are solid."""
    tileset = Image.open(tileset_path).convert("RGBA")
    mask = Image.new("RGBA", tileset.size, (0, 0, 0, 0))
    for tile_id in SOLID_TILES:
        x, y = tile_box(tile_id)
        mask.paste(tileset.crop((x, y, x + TILE, y + TILE)), (x, y))
    mask.save(path)


GROUND_ROW = 12


def meadow_map():
    m = Map(64, 15)
    m.properties.append(("PixelWidth", "int", m.width * TILE))
    # The layer the player walks on, counted from 0 in the order below.
    m.properties.append(("GroundLayer", "int", 2))
    sky, back, ground, decor = m.layer("Sky"), m.layer("Hills"), m.layer("Ground"), m.layer("Decor")
    fill_sky(m, sky)
    # Hills far behind, clouds in the sky.
    for start, size in ((2, 3), (14, 4), (30, 2), (41, 5), (55, 3)):
        top = GROUND_ROW - size
        for row in range(top, GROUND_ROW):
            half = row - top
            m.put(back, start - half, row, HILL_UP)
            for x in range(start - half + 1, start + half + 1):
                m.put(back, x, row, HILL)
            m.put(back, start + half + 1, row, HILL_DOWN)
    for x, y in ((4, 2), (12, 4), (23, 1), (33, 3), (47, 2), (58, 4)):
        m.put(back, x, y, CLOUD_L)
        m.put(back, x + 1, y, CLOUD_R)
    for x in range(m.width):
        m.put(ground, x, GROUND_ROW, GRASS)
        for y in range(GROUND_ROW + 1, m.height):
            m.put(ground, x, y, DIRT)
    # A pond one tile deep between two slopes, and a mound to walk over.
    # Slopes, not steps: in the air the engine's movement leaves the tiles
    # alone, so a body jumping at a wall would go into it.
    m.put(ground, 20, GROUND_ROW, SLOPE_DOWN)
    for x in range(21, 25):
        m.put(ground, x, GROUND_ROW, WATER)
    m.put(ground, 25, GROUND_ROW, SLOPE_UP)
    m.put(ground, 40, GROUND_ROW - 1, SLOPE_UP)
    for x in range(41, 45):
        m.put(ground, x, GROUND_ROW - 1, GRASS)
    m.put(ground, 45, GROUND_ROW - 1, SLOPE_DOWN)
    for x in range(40, 46):
        m.put(ground, x, GROUND_ROW, DIRT)
    for x in range(m.width):
        m.put(ground, x, m.height - 1, STONE)
    for x, tile_id in ((6, FLOWER), (7, BUSH), (11, FLOWER), (17, BUSH), (29, FLOWER), (30, FLOWER),
                       (37, BUSH), (48, FLOWER), (52, BUSH), (57, FLOWER)):
        m.put(decor, x, GROUND_ROW - 1, tile_id)
    # A plank in reach of a jump, with gems in reach only from the plank.
    for x in range(33, 37):
        m.put(decor, x, GROUND_ROW - 2, PLANK)
    m.add_object("Plank", 33 * TILE, (GROUND_ROW - 2) * TILE, size=(4 * TILE, 10))
    m.put(decor, m.width - 3, GROUND_ROW - 1, DOOR)
    floor = GROUND_ROW * TILE
    for x, height in ((9, 40), (12, 40), (15, 40), (21, 80), (22, 100), (23, 80), (34, 136), (35, 136),
                      (43, 90), (48, 72), (52, 40)):
        m.add_object("Gem", x * TILE + TILE // 2, floor - height)
    # The player's position is the middle of its body, 40 pixels tall.
    m.add_object("Player", 3 * TILE, GROUND_ROW * TILE - 20,
                 [("Speed", "float", 3.0),
                  ("DoorX", "int", (m.width - 3) * TILE + TILE // 2)])
    return m


# Letters of the title, five rows of five cells each.
LETTERS = {
    "Q": [".##.", "#..#", "#..#", "#.##", ".###"],
    "U": ["#..#", "#..#", "#..#", "#..#", ".##."],
    "E": ["####", "#...", "###.", "#...", "####"],
    "R": ["###.", "#..#", "###.", "#.#.", "#..#"],
    "N": ["#..#", "##.#", "#.##", "#..#", "#..#"],
}


def fill_sky(m, cells):
    for y in range(m.height):
        for x in range(m.width):
            m.put(cells, x, y, SKY_FIRST + min(y, SKY_ROWS - 1))


def title_map():
    m = Map(27, 15)
    sky, ground = m.layer("Sky"), m.layer("Ground")
    fill_sky(m, sky)
    for x, y in ((1, 1), (9, 0), (17, 1), (23, 0), (3, 10), (21, 10)):
        m.put(ground, x, y, CLOUD_L)
        m.put(ground, x + 1, y, CLOUD_R)
    left = 2
    for letter in "QUERN":
        for row, text in enumerate(LETTERS[letter]):
            for column, cell in enumerate(text):
                if cell == "#":
                    m.put(ground, left + column, 3 + row, BRICK)
        left += 5
    for x in range(m.width):
        m.put(ground, x, 13, WATER)
        m.put(ground, x, 14, STONE)
    m.add_object("TitleCard", 13 * TILE + TILE // 2, 10 * TILE)
    return m


def gallery_map():
    """The sky as the backdrop, and a checkered floor hidden from the 2D
    drawing: the Turntable object lays it flat in its 3D scene."""
    m = Map(27, 15)
    fill_sky(m, m.layer("Sky"))
    floor = m.layer("Floor", visible=False)
    for y in range(m.height):
        for x in range(m.width):
            m.put(floor, x, y, STONE if (x + y) % 2 == 0 else DIRT)
    m.add_object("Turntable", m.width * TILE // 2, m.height * TILE // 2)
    return m


# ---- the turntable's model ---------------------------------------------------

# A crystal: an octahedron stretched upwards, each face its own colour (its
# own three vertices), written as ASCII PLY with vertex colours.
CRYSTAL_POINTS = [(1, 0, 0), (0, 0, 1), (-1, 0, 0), (0, 0, -1)]
CRYSTAL_COLOURS = [(240, 80, 90), (250, 200, 70), (90, 200, 110), (70, 140, 240)]


def crystal_faces():
    faces = []
    for i, colour in enumerate(CRYSTAL_COLOURS):
        a, b = CRYSTAL_POINTS[i], CRYSTAL_POINTS[(i + 1) % 4]
        darker = tuple(c * 3 // 5 for c in colour)
        faces.append(([a, b, (0, 1.6, 0)], colour))
        faces.append(([b, a, (0, -1, 0)], darker))
    return faces


def write_crystal(path):
    faces = crystal_faces()
    lines = ["ply", "format ascii 1.0", "comment the demo's turntable crystal",
             "element vertex %d" % (len(faces) * 3), "property float x", "property float y", "property float z",
             "property uchar red", "property uchar green", "property uchar blue",
             "element face %d" % len(faces), "property list uchar int vertex_indices", "end_header"]
    for points, colour in faces:
        for x, y, z in points:
            lines.append("%g %g %g %d %d %d" % ((x, y, z) + colour))
    for number in range(len(faces)):
        lines.append("3 %d %d %d" % (number * 3, number * 3 + 1, number * 3 + 2))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


# ---- sound -----------------------------------------------------------------

def make_sounds(folder):
    effects = {
        "Jump.wav": ["synth", "0.16", "square", "330-880", "fade", "0", "0.16", "0.06", "vol", "0.25"],
        "Start.wav": ["synth", "0.5", "pluck", "C5", "pluck", "G5", "fade", "0", "0.5", "0.3", "vol", "0.6"],
        "Gem.wav": ["synth", "0.14", "sine", "1200-2400", "fade", "0", "0.14", "0.06", "vol", "0.3"],
        "Door.wav": ["synth", "0.35", "sine", "880-220", "fade", "0", "0.35", "0.15", "vol", "0.4"],
    }
    for name, effect in effects.items():
        subprocess.run(["sox", "-D", "-n", "-r", "44100", "-c", "1", "-b", "16", os.path.join(folder, name)] + effect,
                       check=True)


RATE = 22050
# A short tune on a pentatonic scale: (semitones above A3, beats); None rests.
MELODY = [(7, 1), (9, 1), (12, 2), (9, 1), (7, 1), (4, 2), (7, 1), (9, 1), (12, 1), (14, 1), (12, 3), (None, 1),
          (16, 1), (14, 1), (12, 2), (9, 1), (12, 1), (7, 2), (4, 1), (7, 1), (9, 1), (7, 1), (0, 3), (None, 1)]
BASS = [0, 0, 5, 5, 7, 7, 0, 0]
BEAT = 0.25


def note_samples(semitone, seconds, volume, shape):
    frequency = 220.0 * 2 ** (semitone / 12)
    count = int(seconds * RATE)
    out = []
    for i in range(count):
        t = i / RATE
        phase = (t * frequency) % 1.0
        value = math.sin(2 * math.pi * phase) if shape == "sine" else (1.0 if phase < 0.5 else -1.0) * 0.5
        envelope = min(1.0, t / 0.01) * max(0.0, 1.0 - t / seconds) ** 0.7
        out.append(value * envelope * volume)
    return out


def make_music(path):
    melody = []
    for semitone, beats in MELODY:
        seconds = beats * BEAT
        melody += [0.0] * int(seconds * RATE) if semitone is None else note_samples(semitone, seconds, 0.3, "square")
    bass = []
    bar = len(melody) // len(BASS)
    for semitone in BASS:
        bass += note_samples(semitone - 12, bar / RATE, 0.35, "sine")
    mixed = [m + (bass[i] if i < len(bass) else 0.0) for i, m in enumerate(melody)]
    with tempfile.TemporaryDirectory() as scratch:
        raw = os.path.join(scratch, "music.wav")
        with wave.open(raw, "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, v)) * 30000)) for v in mixed))
        subprocess.run(["oggenc", "-Q", "-q", "2", "--serial", "1", "-o", path, raw], check=True)


TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "assets")
TITLE_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "demo", "Resources")
    assets = os.path.join(root, "..", "Assets")
    for folder in ("Sprites", "Tilesets", "Scenes/Menu", "Scenes/Levels", "Models", "Sounds", "Music", "../Assets"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    tileset = os.path.join(root, "Tilesets", "Meadow.png")
    size = draw_tileset(tileset)
    write_tileset(os.path.join(root, "Tilesets", "Meadow.tsx"), "Meadow.png", size)
    draw_player(os.path.join(root, "Sprites", "Player.png"))
    write_sprite_description(os.path.join(assets, "Player.txt"), os.path.join(root, "Sprites", "Player.png"))
    run_tool("make-sprite.py", os.path.join(assets, "Player.txt"), os.path.join(root, "Sprites", "Player.bin"))
    run_tool("make-font.py", TITLE_FONT, "16", os.path.join(root, "Sprites", "Font.bin"))
    title_map().write(os.path.join(root, "Scenes", "Menu", "Title.tmx"), "../../Tilesets/Meadow.tsx")
    meadow_map().write(os.path.join(root, "Scenes", "Levels", "Meadow.tmx"), "../../Tilesets/Meadow.tsx")
    gallery_map().write(os.path.join(root, "Scenes", "Levels", "Gallery.tmx"), "../../Tilesets/Meadow.tsx")
    write_crystal(os.path.join(root, "Models", "Crystal.ply"))
    draw_collision_mask(os.path.join(assets, "Meadow-collision.png"), tileset)
    run_tool("make-tile-collisions.py", os.path.join(assets, "Meadow-collision.png"),
             os.path.join(root, "Scenes", "Levels", "TileConfig.bin"))
    make_sounds(os.path.join(root, "Sounds"))
    make_music(os.path.join(root, "Music", "Meadow.ogg"))


if __name__ == "__main__":
    main()
