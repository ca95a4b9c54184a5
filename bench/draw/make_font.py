"""Writes the draw benchmark's sprite font: the printable ASCII characters
32 to 126 of DejaVu Sans Mono, white on transparent, in 8 x 16 cells side by
side, each cell after a one-pixel magenta column. LOVE reads the columns as
an image font's separators; bench_draw cuts the cells out as frames.

    /usr/bin/python3 make_font.py OUT.png
"""
import sys

from PIL import Image, ImageDraw, ImageFont

CELL_W, CELL_H = 8, 16
FIRST, LAST = 32, 126
SEPARATOR = (255, 0, 255, 255)

font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 13)
count = LAST - FIRST + 1
sheet = Image.new("RGBA", (count * (CELL_W + 1) + 1, CELL_H), (0, 0, 0, 0))
draw = ImageDraw.Draw(sheet)
for i in range(count + 1):
    draw.line([(i * (CELL_W + 1), 0), (i * (CELL_W + 1), CELL_H - 1)], fill=SEPARATOR)
for i in range(count):
    draw.text((i * (CELL_W + 1) + 1, 1), chr(FIRST + i), font=font, fill=(255, 255, 255, 255))
sheet.save(sys.argv[1])
