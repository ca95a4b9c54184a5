#!/bin/sh
# Writes a few small sound files made by sox and oggenc as a starting corpus:
# each seed is one selector byte (0 WAV, 1 Ogg Vorbis) and the file.
#   make_seeds.sh CORPUS_DIR
set -eu
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seed() {  # seed NAME SELECTOR FILE
  printf "\\$(printf '%03o' "$2")" > "$out/$1"
  cat "$3" >> "$out/$1"
}
sox -n -r 44100 -c 2 -b 16 "$work/s16.wav" synth 0.02 sine 440
sox -n -r 22050 -c 1 -b 8 "$work/u8.wav" synth 0.02 sine 440
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/f32.wav" synth 0.02 sine 440
sox -n -r 22050 -c 1 -b 16 "$work/tone.wav" synth 0.05 sine 300
oggenc -Q -q 0 "$work/tone.wav" -o "$work/tone.ogg"
seed s16 0 "$work/s16.wav"
seed u8 0 "$work/u8.wav"
seed f32 0 "$work/f32.wav"
seed ogg 1 "$work/tone.ogg"
