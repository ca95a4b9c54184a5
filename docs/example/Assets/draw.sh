#!/bin/sh
# Draws the example's pictures with ImageMagick: the tileset (grass, path,
# flowers, water, 16 x 16 each) and the hero's three 32 x 32 frames (standing,
# then each leg forward). Run from docs/example; draw yours in any editor.
set -eu
convert +antialias -size 16x16 xc:'#4f9a3a' -fill '#6bb84c' -draw 'point 3,4' -draw 'point 11,9' -draw 'point 6,13' \
  \( -size 16x16 xc:'#c9a66b' -fill '#b08a52' -draw 'point 4,6' -draw 'point 12,11' \) \
  \( -size 16x16 xc:'#4f9a3a' -fill '#f4e04d' -draw 'circle 5,5 6,6' -fill '#e8607a' -draw 'circle 11,10 12,11' \) \
  \( -size 16x16 xc:'#3d6fd1' -fill '#7fa8f0' -draw 'line 2,5 7,5' -draw 'line 9,11 14,11' \) \
  +append +repage PNG32:Resources/Tilesets/Field.png

# One frame: legs moved by $1 pixels.
frame() {
  echo "\\( -size 32x32 xc:none -fill '#2d4fb3' -draw 'rectangle 11,20 14,$((28 + $1))'" \
       "-draw 'rectangle 17,20 20,$((28 - $1))' -fill '#e8543c' -draw 'roundrectangle 8,8 23,23 4,4'" \
       "-fill white -draw 'rectangle 12,12 14,15' -draw 'rectangle 18,12 20,15'" \
       "-fill black -draw 'point 13,14' -draw 'point 19,14' \\)"
}
eval convert +antialias "$(frame 0)" "$(frame 3)" "$(frame -3)" +append +repage PNG32:Resources/Sprites/Hero.png
