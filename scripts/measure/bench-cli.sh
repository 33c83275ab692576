#!/usr/bin/env bash
# Frames per second of `quorvel` against ffmpeg on the same 1920x1080 4:2:0
# 8-bit clip (made here by make_test_clip), both reading the file and writing
# a 4:4:4 YUV4MPEG2 stream to /dev/null; the best of three runs of each.
# Not part of CI.
#   bash scripts/measure/bench-cli.sh [FRAMES]   (default 200)
set -euo pipefail
cd "$(dirname "$0")/../.."
frames=${1:-200}
bash scripts/setup.sh  # installs ffmpeg too
cmake --preset release > /dev/null
cmake --build --preset release --target quorvel quorvel_cli make_test_clip > /dev/null

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
clip=$dir/clip.y4m
build/release/make_test_clip --size 1920x1080 --frames "$frames" "$clip"
cat "$clip" > /dev/null  # into the page cache, for every contender alike

# best_fps COMMAND...: frames per second of the fastest of three runs.
best_fps() {
  local best=0 start end ns
  for _ in 1 2 3; do
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    ns=$((end - start))
    if [ "$best" -eq 0 ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
  done
  awk -v f="$frames" -v ns="$best" 'BEGIN { printf "%.1f", f / (ns / 1e9) }'
}

q=build/release/quorvel
echo "1920x1080 4:2:0 8-bit, $frames frames, to 4:4:4 on /dev/null ($(nproc) processors)"
ff=$(best_fps ffmpeg -v error -i "$clip" -vf format=yuv444p -f yuv4mpegpipe -)
printf '%-48s %8s fps\n' "ffmpeg -vf format=yuv444p" "$ff"
for args in "-v 0" "-v 3 -H" "-v 3 -H --interlaced" "-v 1 --interlaced"; do
  # shellcheck disable=SC2086  # the options are words
  fps=$(best_fps "$q" -q $args "$clip" -)
  ratio=$(awk -v a="$fps" -v b="$ff" 'BEGIN { printf "%.2f", a / b }')
  printf '%-48s %8s fps  %sx ffmpeg\n' "quorvel $args$([ "$args" = "-v 0" ] && echo " (pass-through)")" "$fps" "$ratio"
done
