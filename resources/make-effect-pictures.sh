#!/usr/bin/env bash
# Makes the pictures the effects read from the program (resources/pictures/*.tga):
#   lake-ripples.tga  "DDS" 2  grey ripple height map, 256 x 256, tiles seamlessly
#   flames.tga        "DDS" 7  flame tongues, 1024 x 256, 32-bit with alpha, origin bottom-left
#   flame-noise.tga   "DDS" 8  smooth seamless grey noise, 512 x 512, 8-bit, mean 128
# Needs g++. The output is committed; the build does not run this.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
g++ -O2 -std=c++17 art/Painter.cpp -o "$tmp/painter"
mkdir -p pictures
for name in lake-ripples flames flame-noise; do
  "$tmp/painter" "$name" "pictures/$name.tga"
done
