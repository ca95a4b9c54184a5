#!/usr/bin/python3
"""Makes a sprite font from a TrueType or OpenType font file.

    tools/assets/make-font.py FONT SIZE OUT.bin [--colour RRGGBB]

The engine loads no font files: Draw.Text draws text with a sprite font, a
sprite whose animation 0 holds one frame per character code. This draws
the characters 32 to 126 of FONT at SIZE pixels with Pillow into OUT.png,
and writes OUT.bin, the sprite over it: each glyph's frame is its image,
placed from the pen at the top of the line, and carries its advance as the
frame's id. The animation's speed is the baseline's depth below the top of
the line and its loop frame the line height. Other codes draw nothing and
advance by nothing. Glyphs are white (or the colour given), so that
scripts can tint them.

Load it as any sprite and draw with it:

    var font = Resources.LoadSprite("Sprites/Font.bin", SCOPE_GAME);
    Draw.Text(font, "Hello", 16, 16);   // 16, 16: the top left of the text

OUT.bin belongs under the game's Resources/Sprites folder. Needs Pillow
(Debian's python3-pil).
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from spritefile import Animation, AssetError, Frame, write  # noqa: E402

FIRST, LAST = 32, 126
CODES = 128
SHEET_WIDTH = 512
PADDING = 1


def load_font(path, size):
    try:
        from PIL import ImageFont
    except ImportError:
        raise AssetError("drawing fonts needs Pillow (sudo apt-get install python3-pil)")
    try:
        return ImageFont.truetype(path, size)
    except OSError as error:
        raise AssetError("cannot read the font %s: %s" % (path, error))


def glyph_images(font):
    """(code, image or None, left, top, advance) for every code: the glyph's
    coverage and where its top left lies from the pen at the line's top."""
    from PIL import Image, ImageDraw
    glyphs = []
    for code in range(CODES):
        if not FIRST <= code <= LAST:
            glyphs.append((code, None, 0, 0, 0))
            continue
        char = chr(code)
        left, top, right, bottom = font.getbbox(char, anchor="la")
        advance = int(round(font.getlength(char)))
        if right <= left or bottom <= top:
            glyphs.append((code, None, 0, 0, advance))
            continue
        image = Image.new("L", (right - left, bottom - top), 0)
        ImageDraw.Draw(image).text((-left, -top), char, font=font, fill=255, anchor="la")
        glyphs.append((code, image, left, top, advance))
    return glyphs


def pack(glyphs):
    """Places the glyph images in rows; the sheet's top left pixel stays
    clear for the frames that draw nothing. Returns the places and the
    sheet's height."""
    places = {}
    x, y, row_height = 1 + PADDING, 0, 1
    for code, image, _, _, _ in glyphs:
        if image is None:
            continue
        if x + image.width > SHEET_WIDTH:
            x, y, row_height = 0, y + row_height + PADDING, 0
        places[code] = (x, y)
        x += image.width + PADDING
        row_height = max(row_height, image.height)
    return places, y + row_height


def make_font(font_path, size, out_path, colour):
    from PIL import Image
    font = load_font(font_path, size)
    ascent, descent = font.getmetrics()
    if ascent + descent > 255:
        raise AssetError("a line of %d pixels is taller than a sprite font's 255" % (ascent + descent))
    glyphs = glyph_images(font)
    places, height = pack(glyphs)
    sheet = Image.new("RGBA", (SHEET_WIDTH, height), colour + (0,))
    ink = Image.new("RGBA", (SHEET_WIDTH, height), colour + (255,))
    frames = []
    for code, image, left, top, advance in glyphs:
        if image is None:
            frames.append(Frame(0, 0, 1, 1, 0, 0, 0, frame_id=advance))
            continue
        x, y = places[code]
        sheet.paste(ink.crop((x, y, x + image.width, y + image.height)), (x, y), image)
        frames.append(Frame(x, y, image.width, image.height, left, top, 0, frame_id=advance))
    sheet_path = os.path.splitext(out_path)[0] + ".png"
    try:
        os.makedirs(os.path.dirname(out_path) or ".", exist_ok=True)
        sheet.save(sheet_path)
    except OSError as error:
        raise AssetError("cannot write %s: %s" % (sheet_path, error.strerror))
    animation = Animation("Font", speed=ascent, loop=ascent + descent, frames=frames)
    write(out_path, ["./" + os.path.basename(sheet_path)], 0, [animation])
    print("Wrote %s and %s: line height %d, baseline %d" % (out_path, sheet_path, ascent + descent, ascent))


def parse_colour(text):
    if not re.match(r"^#?[0-9A-Fa-f]{6}$", text):
        raise AssetError("--colour takes six hexadecimal digits, RRGGBB")
    value = int(text.lstrip("#"), 16)
    return (value >> 16, (value >> 8) & 0xFF, value & 0xFF)


def main():
    args = sys.argv[1:]
    if args in (["-h"], ["--help"]):
        print(__doc__.strip())
        return 0
    colour = "FFFFFF"
    if "--colour" in args:
        at = args.index("--colour")
        colour = args[at + 1] if at + 1 < len(args) else ""
        del args[at:at + 2]
    if len(args) != 3 or not args[1].isdigit() or int(args[1]) == 0:
        print("usage: make-font.py FONT SIZE OUT.bin [--colour RRGGBB]  (SIZE in pixels)", file=sys.stderr)
        return 2
    try:
        make_font(args[0], int(args[1]), args[2], parse_colour(colour))
    except AssetError as error:
        print("make-font: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
