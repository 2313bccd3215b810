#!/bin/sh
# Short test tracks for the playback tests: sine tones of 1.0 s and 0.6 s as MP3 and
# WAV, and a file with an .mp3 name that holds no sound at all.
# Usage: make-tracks.sh OUTPUT_FOLDER
set -eu
out=$1
mkdir -p "$out"
tmp="$out/tone-tmp.$$.wav"
trap 'rm -f "$tmp"' EXIT
for track in 1000:1.0:440 600:0.6:660; do
  ms=${track%%:*}; rest=${track#*:}; secs=${rest%%:*}; freq=${rest#*:}
  sox -q -n -r 22050 -c 1 -b 16 "$out/tone-${ms}ms.wav" synth "$secs" sine "$freq" vol 0.5
  sox -q -n -r 44100 -c 2 -b 16 "$tmp" synth "$secs" sine "$freq" vol 0.5
  lame --quiet -b 64 "$tmp" "$out/tone-${ms}ms.mp3"
done
# No MPEG frame sync and no RIFF header: no parser accepts it.
i=0
: >"$out/damaged.mp3"
while [ $i -lt 64 ]; do
  printf 'this is not a sound file, only text in its place. ' >>"$out/damaged.mp3"
  i=$((i + 1))
done
