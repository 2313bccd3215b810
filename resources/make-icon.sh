#!/usr/bin/env bash
# Makes resources/lumenvale.ico (a soft glowing orb over a night-blue tile). Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
convert -size 256x256 radial-gradient:'#fff6c8'-'#0b1d3a' -alpha set \
  \( -size 256x256 xc:none -fill white -draw 'roundrectangle 8,8 247,247 48,48' \) \
  -compose DstIn -composite "$tmp/icon.png"
convert "$tmp/icon.png" -define icon:auto-resize=48,32,16 lumenvale.ico
