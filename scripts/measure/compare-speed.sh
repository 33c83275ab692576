#!/usr/bin/env bash
# CPU time of `quorvel compare` on a 4:2:0 stream, for the table in docs/speed.md:
# a 1920x1080 8-bit interlaced clip of 300 frames (ffmpeg's mandelbrot,
# woven by tinterlace), best of three runs each.
#   bash scripts/measure/compare-speed.sh [BUILD_DIR]     (default build/release)
# Needs ffmpeg. Prints a Markdown table.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
quorvel=$build/quorvel
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
frames=300
ffmpeg -v error -f lavfi -i mandelbrot=s=1920x1080:r=50 -frames:v $((2 * frames)) \
  -vf tinterlace=mode=interleave_top,setfield=tff -pix_fmt yuv420p -f yuv4mpegpipe "$dir/clip.y4m"

cpu() { # COMMAND...: the least user + system time of three runs, in seconds
  local best=
  for _ in 1 2 3; do
    local t
    t=$( { TIMEFORMAT='%U %S'; time "$@" > /dev/null 2>&1; } 2>&1 )
    t=$(awk '{print $1 + $2}' <<< "$t")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN{exit !(a < b)}'; then best=$t; fi
  done
  echo "$best"
}
row() { # LABEL SECONDS
  printf '| %s | %.2g s | %.0f |\n' "$1" "$2" "$(awk -v s="$2" -v n=$frames 'BEGIN{print n / s}')"
}
echo "| Run | CPU time | Frames per CPU second |"
echo "|---|---:|---:|"
row '`quorvel -q -v 0 clip.y4m /dev/null` (pass-through, for scale)' "$(cpu "$quorvel" -q -v 0 "$dir/clip.y4m" /dev/null)"
row '`quorvel compare --sample 1 clip.y4m` (a file: one frame sought, with the one before it)' \
  "$(cpu "$quorvel" compare -q --sample 1 "$dir/clip.y4m")"
row '`quorvel compare clip.y4m` (a file: its FRAME lines indexed, the sampled frames sought)' \
  "$(cpu "$quorvel" compare -q "$dir/clip.y4m")"
row '`cat clip.y4m \| quorvel compare -` (a pipe: 16 to 32 kept, 83 scored on the way)' \
  "$(cpu bash -c "cat '$dir/clip.y4m' | '$quorvel' compare -q -")"
