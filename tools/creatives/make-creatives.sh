#!/usr/bin/env bash
# Makes the video creatives the tests, benchmarks and the example backend content use, with the
# ffmpeg command: short, small clips of FFmpeg's own test pattern, and two broken files.
#   make-creatives.sh OUTPUT_DIR              the test clips (build time)
#   make-creatives.sh --example OUTPUT_DIR    the example backend's portrait video (checked in)
set -euo pipefail
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
h264=(-c:v libx264 -pix_fmt yuv420p -preset veryfast -movflags +faststart -an)

if [ "${1:-}" = "--example" ]; then
  out=${2:?usage: make-creatives.sh --example OUTPUT_DIR}
  mkdir -p "$out"
  small=(-c:v libx264 -pix_fmt yuv420p -preset veryslow -crf 40 -movflags +faststart -an)
  ff -f lavfi -i "testsrc2=size=270x480:rate=30:duration=2" -vf "hue=h=40,vflip" "${small[@]}" \
    "$out/pebble-hop.mp4"
  exit 0
fi

out=${1:?usage: make-creatives.sh OUTPUT_DIR}
mkdir -p "$out"

# 1 s at 30 frames per second, 64x64: the square used by unit tests.
ff -f lavfi -i "testsrc2=size=64x64:rate=30:duration=1" "${h264[@]}" -crf 32 "$out/square-1s.mp4"
# 2 s at 30 frames per second, 540x960 (portrait, the game's screen): the decode benchmark and
# the web view's creative.
ff -f lavfi -i "testsrc2=size=540x960:rate=30:duration=2" "${h264[@]}" -crf 34 "$out/portrait-2s.mp4"
# The square cut to half its bytes: the header promises frames the file does not hold.
size=$(stat -c %s "$out/square-1s.mp4")
head -c $((size / 2)) "$out/square-1s.mp4" > "$out/square-truncated.mp4"
# Not a video at all, under a video's name.
printf '<html><body>not a video</body></html>\n' > "$out/not-a-video.mp4"
