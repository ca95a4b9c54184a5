"""The engine's sprite animation file ("SPR\\0"), written for make-sprite.py
and make-font.py, and the sizes of the sheet images the engine reads.

A sprite file names its sheets, gives every frame the same number of
hitboxes and lists its animations, each a run of frames cut from the
sheets. Every number is stored in a fixed width: write() refuses values
that do not fit rather than let them wrap.
"""
import os
import struct


class AssetError(Exception):
    """A description, an image or a value the engine could not use."""


class Frame:
    """One frame: a rectangle of a sheet, drawn with its top left corner at
    (offset_x, offset_y) from the entity's position. Each box is (left, top,
    right, bottom) around the position; id is free for the game (a sprite
    font keeps a glyph's advance there)."""

    def __init__(self, x, y, width, height, offset_x, offset_y, duration, boxes=(), frame_id=0, sheet=0):
        self.x, self.y, self.width, self.height = x, y, width, height
        self.offset_x, self.offset_y = offset_x, offset_y
        self.duration = duration
        self.boxes = list(boxes)
        self.id = frame_id
        self.sheet = sheet


class Animation:
    """Frames played in turn: a frame's duration is in timer steps, and the
    timer grows by speed every update. After the last frame playback goes
    back to frame loop."""

    def __init__(self, name, speed=1, loop=0, frames=None):
        self.name = name
        self.speed = speed
        self.loop = loop
        self.frames = frames if frames is not None else []


def _check(value, low, high, what):
    if not low <= value <= high:
        raise AssetError("%s %d does not fit the sprite file (%d to %d)" % (what, value, low, high))
    return value


def _string(text, what):
    data = text.encode("utf-8")
    # The length byte counts the terminating zero.
    if len(data) + 1 > 255:
        raise AssetError("%s \"%s\" is longer than 254 bytes" % (what, text))
    return struct.pack("<B", len(data) + 1) + data + b"\0"


def _frame_bytes(frame, box_count, animation):
    if len(frame.boxes) != box_count:
        raise AssetError("animation \"%s\" has a frame with %d hitboxes where the sprite has %d"
                         % (animation.name, len(frame.boxes), box_count))
    out = struct.pack("<BhHHHHHhh",
                      _check(frame.sheet, 0, 255, "sheet number"),
                      _check(frame.duration, -32768, 32767, "frame duration"),
                      _check(frame.id, 0, 65535, "frame id"),
                      _check(frame.x, 0, 65535, "frame x"), _check(frame.y, 0, 65535, "frame y"),
                      _check(frame.width, 0, 65535, "frame width"), _check(frame.height, 0, 65535, "frame height"),
                      _check(frame.offset_x, -32768, 32767, "frame offset x"),
                      _check(frame.offset_y, -32768, 32767, "frame offset y"))
    for box in frame.boxes:
        out += struct.pack("<hhhh", *(_check(v, -32768, 32767, "hitbox edge") for v in box))
    return out


def write(path, sheet_names, box_count, animations):
    """Writes the sprite file; sheet_names as the engine is to look them up."""
    _check(len(sheet_names), 1, 255, "sheet count")
    _check(box_count, 0, 255, "hitbox count")
    _check(len(animations), 1, 65535, "animation count")
    total = sum(len(a.frames) for a in animations)
    out = b"SPR\0" + struct.pack("<IB", total, len(sheet_names))
    out += b"".join(_string(name, "sheet name") for name in sheet_names)
    # The engine drops the hitboxes' names.
    out += struct.pack("<B", box_count) + _string("Dummy", "hitbox name") * box_count
    out += struct.pack("<H", len(animations))
    for animation in animations:
        out += _string(animation.name, "animation name")
        out += struct.pack("<HHBB", _check(len(animation.frames), 0, 65535, "frame count"),
                           _check(animation.speed, 0, 65535, "animation speed"),
                           _check(animation.loop, 0, 255, "loop frame"), 0)
        out += b"".join(_frame_bytes(frame, box_count, animation) for frame in animation.frames)
    try:
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        with open(path, "wb") as f:
            f.write(out)
    except OSError as error:
        raise AssetError("cannot write %s: %s" % (path, error.strerror))


def image_size(path):
    """The width and height of a PNG or GIF file, the sheets the engine reads."""
    try:
        with open(path, "rb") as f:
            head = f.read(26)
    except OSError as error:
        raise AssetError("cannot read the sheet %s: %s" % (path, error.strerror))
    if head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR":
        return struct.unpack(">II", head[16:24])
    if head[:6] in (b"GIF87a", b"GIF89a"):
        return struct.unpack("<HH", head[6:10])
    raise AssetError("the sheet %s is not a PNG or GIF image" % path)


def sheet_reference(sheet_path, sprite_path):
    """The name under which the engine finds the sheet from the sprite file:
    "./" and the sheet's path from the sprite file's folder."""
    folder = os.path.dirname(os.path.abspath(sprite_path))
    relative = os.path.relpath(os.path.abspath(sheet_path), folder)
    if relative.startswith(".."):
        raise AssetError("the sheet %s must lie in the sprite file's folder %s or below it: the engine "
                         "looks for it there" % (sheet_path, os.path.dirname(sprite_path) or "."))
    return "./" + relative.replace(os.sep, "/")
