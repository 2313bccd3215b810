#!/usr/bin/env bash
# Makes the assets of the embedded default scene (resources/scene/):
#   moonlit-lake.jpg 1920x1080, sunset-sea.jpg 1600x1200, firefly-glade.jpg 1200x1200, aurora-forest.jpg
#   2048x1024 (backgrounds of different aspect ratios, so the letterbox bars show), sparkle.png, firefly.png, ray.png, raindrop.png,
#   snowflake.png, fish.png, ghost.png, bird.png (two frames side by side), fog.png, lightning.png, grass.png,
#   boat.png and flower.png (sprites on alpha, the tintable ones white), leaf.png (the picture of the falling-leaf
#   mesh leaf.x, which is written by hand), night-pad.mp3 and tide-pad.mp3 (quiet ambient tracks).
# Needs g++, ImageMagick, sox and lame. The output is committed; the build does not run this.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
g++ -O2 -std=c++17 "$here/../art/Painter.cpp" -o "$tmp/painter"
for name in moonlit-lake sunset-sea firefly-glade aurora-forest; do
  "$tmp/painter" "$name" "$tmp/$name.pam"
  convert "$tmp/$name.pam" -strip -sampling-factor 4:2:0 -quality 88 "$here/$name.jpg"
done
# The flame slide's night valley, 1620x1080 (3:2), dark along its lower edge where the flames stand.
"$tmp/painter" ember-night "$tmp/ember-night.pam"
convert "$tmp/ember-night.pam" -strip -sampling-factor 4:2:0 -quality 88 "$here/ember-night.jpg"
# The glass ball's village, 1280x1024 (5:4), and its decorations: two highlights and a stand.
"$tmp/painter" winter-village "$tmp/winter-village.pam"
convert "$tmp/winter-village.pam" -strip -sampling-factor 4:2:0 -quality 88 "$here/winter-village.jpg"
for name in ball-highlight-a ball-highlight-b ball-stand; do
  "$tmp/painter" "$name" "$tmp/$name.pam"
  convert "$tmp/$name.pam" -strip -depth 8 "PNG32:$here/$name.png"
done
for name in sparkle firefly ray raindrop snowflake fish ghost bird fog lightning grass boat flower; do
  "$tmp/painter" "$name" "$tmp/$name.pam"
  convert "$tmp/$name.pam" -strip -depth 8 "PNG32:$here/$name.png"
done
"$tmp/painter" leaf "$tmp/leaf.pam"
convert "$tmp/leaf.pam" -strip -depth 8 "PNG32:$here/leaf.png"

# The glyph-rain slide: a night city, 1280x800 (16:10), and the glyph strip it rains, 32x960
# (32 slots of 30 rows, white on alpha).
"$tmp/painter" night-city "$tmp/night-city.pam"
convert "$tmp/night-city.pam" -strip -sampling-factor 4:2:0 -quality 88 "$here/night-city.jpg"
"$tmp/painter" glyph-strip "$tmp/glyph-strip.pam"
convert "$tmp/glyph-strip.pam" -strip -depth 8 "PNG32:$here/glyph-strip.png"

# Slow chords of soft sine tones, tremolo and reverb, faded in and out so the loop is seamless.
pad() {  # out seconds freq...
  local out=$1 len=$2; shift 2
  local parts=() f
  for f in "$@"; do parts+=(sine "$f"); done
  sox -q -n -r 44100 -c 1 "$tmp/raw.wav" synth "$len" "${parts[@]}" tremolo 0.15 40 gain -14
  sox -q "$tmp/raw.wav" -c 2 "$tmp/pad.wav" reverb 70 50 100 fade h 4 "$len" 5 norm -9
  lame --quiet -b 96 "$tmp/pad.wav" "$out"
}
pad "$here/night-pad.mp3" 36 110 164.81 220 277.18 329.63
pad "$here/tide-pad.mp3" 32 98 146.83 196 246.94 293.66
