#!/usr/bin/python3
"""Makes a sprite file (animations, frames, hitboxes) from a sprite sheet and
a short description.

    tools/assets/make-sprite.py DESCRIPTION OUT.bin

OUT.bin belongs under the game's Resources/Sprites folder, with its sheet in
the same folder or below it. The description is a text file of lines; '#'
starts a comment:

    sheet ../Resources/Sprites/Hero.png   # the image, from this file's folder
    grid 32 40             # frame size: the sheet's cells are numbered 0, 1, ...
                           # across each row, then down
    origin 16 20           # the frame's point drawn at the entity's position
                           # (default: the frame's middle)
    hitbox -10 -20 10 20   # left top right bottom around the position; one
                           # line per box, every frame has the same number

    animation Idle duration 30     # each frame shown for 30 updates
    frames 0 1
    animation Walk duration 8 loop 1
    frames 2-5                     # cells 2, 3, 4 and 5
    animation Jump
    frame 192 0 32 40 duration 60  # a frame by its rectangle: x y width height
    frame 7 id 3                   # a cell, with the id scripts read back

Options of an animation: duration (timer steps each frame is shown, 8 by
default), speed (timer steps an update, 1 by default) and loop (the frame
playback returns to after the last, 0 by default). grid, origin and hitbox
lines before the first animation hold for all of them; inside an animation
they hold for its frames only.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from spritefile import Animation, AssetError, Frame, image_size, sheet_reference, write  # noqa: E402

DEFAULT_DURATION = 8
NUMBER = re.compile(r"^-?\d+$")


class Settings:
    """What grid, origin and hitbox lines set: the sprite's defaults, or an
    animation's own copy of them."""

    def __init__(self):
        self.grid = None
        self.origin = None
        self.boxes = None

    def copy(self):
        other = Settings()
        other.grid, other.origin = self.grid, self.origin
        other.boxes = list(self.boxes) if self.boxes is not None else None
        return other


class Description:
    def __init__(self, path):
        self.path = path
        self.sheet = None
        self.sheet_size = None
        self.defaults = Settings()
        self.animations = []
        self.durations = []
        self.settings = self.defaults
        # Hitbox lines of the current block replace the boxes they inherit.
        self.boxes_given = False

    def error(self, line_number, message):
        return AssetError("%s:%d: %s" % (self.path, line_number, message))

    def numbers(self, words, count, line_number, what):
        if len(words) != count or not all(NUMBER.match(w) for w in words):
            raise self.error(line_number, "%s takes %d whole numbers" % (what, count))
        return [int(w) for w in words]

    def read(self):
        try:
            with open(self.path, encoding="utf-8") as f:
                lines = f.read().splitlines()
        except OSError as error:
            raise AssetError("cannot read %s: %s" % (self.path, error.strerror))
        for number, line in enumerate(lines, 1):
            words = line.split("#", 1)[0].split()
            if words:
                self.line(words[0], words[1:], number)
        if self.sheet is None:
            raise AssetError("%s: no sheet line names the sprite sheet" % self.path)
        if not self.animations:
            raise AssetError("%s: no animation is described" % self.path)

    def line(self, keyword, words, number):
        handlers = {"sheet": self.sheet_line, "grid": self.grid_line, "origin": self.origin_line,
                    "hitbox": self.hitbox_line, "animation": self.animation_line, "frames": self.frames_line,
                    "frame": self.frame_line}
        if keyword not in handlers:
            raise self.error(number, "unknown line \"%s\" (sheet, grid, origin, hitbox, animation, frames "
                             "or frame)" % keyword)
        handlers[keyword](words, number)

    def sheet_line(self, words, number):
        if len(words) != 1:
            raise self.error(number, "sheet takes the image's path")
        if self.sheet is not None:
            raise self.error(number, "a sprite made here has one sheet")
        self.sheet = os.path.join(os.path.dirname(self.path), words[0])
        self.sheet_size = image_size(self.sheet)

    def grid_line(self, words, number):
        width, height = self.numbers(words, 2, number, "grid")
        if width <= 0 or height <= 0:
            raise self.error(number, "a grid cell is at least 1 by 1")
        self.settings.grid = (width, height)

    def origin_line(self, words, number):
        self.settings.origin = tuple(self.numbers(words, 2, number, "origin"))

    def hitbox_line(self, words, number):
        box = self.numbers(words, 4, number, "hitbox")
        if not self.boxes_given:
            self.settings.boxes = []
            self.boxes_given = True
        self.settings.boxes.append(tuple(box))

    def animation_line(self, words, number):
        if not words:
            raise self.error(number, "animation takes a name")
        options = {"duration": DEFAULT_DURATION, "speed": 1, "loop": 0}
        rest = words[1:]
        if len(rest) % 2:
            raise self.error(number, "animation options come in pairs: duration N, speed N, loop N")
        for key, value in zip(rest[::2], rest[1::2]):
            if key not in options or not NUMBER.match(value):
                raise self.error(number, "unknown animation option \"%s %s\" (duration N, speed N, loop N)"
                                 % (key, value))
            options[key] = int(value)
        self.animations.append(Animation(words[0], options["speed"], options["loop"]))
        self.durations.append(options["duration"])
        self.settings = self.defaults.copy()
        self.boxes_given = False

    def current(self, number, keyword):
        if not self.animations:
            raise self.error(number, "%s comes after an animation line" % keyword)
        if self.sheet is None:
            raise self.error(number, "the sheet line comes before the frames")
        return self.animations[-1]

    def cell_frame(self, cell, number):
        if self.settings.grid is None:
            raise self.error(number, "frames by cell number need a grid line first")
        width, height = self.settings.grid
        columns = self.sheet_size[0] // width
        rows = self.sheet_size[1] // height
        if not 0 <= cell < columns * rows:
            raise self.error(number, "cell %d is not on the sheet (%d cells of %d by %d)"
                             % (cell, columns * rows, width, height))
        return self.make_frame(cell % columns * width, cell // columns * height, width, height)

    def make_frame(self, x, y, width, height):
        origin = self.settings.origin or (width // 2, height // 2)
        return Frame(x, y, width, height, -origin[0], -origin[1], self.durations[-1], self.settings.boxes or ())

    def frames_line(self, words, number):
        animation = self.current(number, "frames")
        if not words:
            raise self.error(number, "frames takes cell numbers or ranges such as 2-5")
        for word in words:
            match = re.match(r"^(\d+)(?:-(\d+))?$", word)
            if not match:
                raise self.error(number, "\"%s\" is no cell number or range" % word)
            first = int(match.group(1))
            last = int(match.group(2)) if match.group(2) else first
            step = 1 if last >= first else -1
            for cell in range(first, last + step, step):
                animation.frames.append(self.cell_frame(cell, number))

    def frame_line(self, words, number):
        animation = self.current(number, "frame")
        place = words[:next((i for i, w in enumerate(words) if not NUMBER.match(w)), len(words))]
        options = words[len(place):]
        if len(place) == 1:
            frame = self.cell_frame(int(place[0]), number)
        elif len(place) == 4:
            x, y, width, height = (int(w) for w in place)
            if x < 0 or y < 0 or x + width > self.sheet_size[0] or y + height > self.sheet_size[1] or \
                    width <= 0 or height <= 0:
                raise self.error(number, "the rectangle %d %d %d %d is not on the %d by %d sheet"
                                 % (x, y, width, height, self.sheet_size[0], self.sheet_size[1]))
            frame = self.make_frame(x, y, width, height)
        else:
            raise self.error(number, "frame takes a cell number or a rectangle: x y width height")
        if len(options) % 2:
            raise self.error(number, "frame options come in pairs: duration N, id N")
        for key, value in zip(options[::2], options[1::2]):
            if key not in ("duration", "id") or not NUMBER.match(value):
                raise self.error(number, "unknown frame option \"%s %s\" (duration N, id N)" % (key, value))
            if key == "duration":
                frame.duration = int(value)
            else:
                frame.id = int(value)
        animation.frames.append(frame)


def box_count(description):
    counts = {len(frame.boxes) for animation in description.animations for frame in animation.frames}
    if len(counts) > 1:
        raise AssetError("%s: every frame must have the same number of hitboxes (found %s)"
                         % (description.path, ", ".join(str(c) for c in sorted(counts))))
    return counts.pop() if counts else 0


def make_sprite(description_path, out_path):
    description = Description(description_path)
    description.read()
    for animation in description.animations:
        if not animation.frames:
            raise AssetError("%s: animation \"%s\" has no frames" % (description_path, animation.name))
        if animation.loop >= len(animation.frames):
            raise AssetError("%s: animation \"%s\" loops to frame %d of its %d" %
                             (description_path, animation.name, animation.loop, len(animation.frames)))
    sheet = sheet_reference(description.sheet, out_path)
    write(out_path, [sheet], box_count(description), description.animations)
    if "Sprites" not in os.path.abspath(out_path).split(os.sep)[:-1]:
        print("make-sprite: warning: %s is not in a Sprites folder; the engine finds the sheets of sprite "
              "files under Resources/Sprites only" % out_path, file=sys.stderr)
    frames = sum(len(a.frames) for a in description.animations)
    print("Wrote %s: %d animations, %d frames, sheet %s" % (out_path, len(description.animations), frames, sheet))


def main():
    args = sys.argv[1:]
    if args in (["-h"], ["--help"]):
        print(__doc__.strip())
        return 0
    if len(args) != 2:
        print("usage: make-sprite.py DESCRIPTION OUT.bin  (--help tells the description's lines)", file=sys.stderr)
        return 2
    try:
        make_sprite(args[0], args[1])
    except AssetError as error:
        print("make-sprite: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
