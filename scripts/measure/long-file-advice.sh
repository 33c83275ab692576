#!/usr/bin/env bash
# How long `quorvel compare` takes to advise on long 1080i H.264 files: read
# from the file (it seeks to the frames it scores) beside the same stream
# decoded whole through a pipe, in one run; and whether both give one table.
#   scripts/measure/long-file-advice.sh [WORK_DIR]
# The material is made once in WORK_DIR (default /tmp/quorvel-long, about
# 3 GB): ten seconds of 1920x1080 interlaced video (top field first, 25
# frames a second, a GOP of 12 as camcorders make) encoded by libx264, then
# repeated without re-encoding into a ten-minute and a one-hour transport
# stream. The pipe reads the ten-minute file only: decoding the whole hour
# takes far longer than anyone waits for advice.
set -euo pipefail
cd "$(dirname "$0")/../.."
work=${1:-/tmp/quorvel-long}
quorvel=${QUORVEL:-build/release/quorvel}
mkdir -p "$work"

if [ ! -s "$work/10s.m2ts" ]; then
  ffmpeg -v error -nostdin -y -f lavfi \
    -i "testsrc2=s=1920x1080:r=50,noise=alls=12:allf=t,tinterlace=interleave_top,setfield=tff" \
    -t 10 -c:v libx264 -preset veryfast -b:v 8M -g 12 -flags +ilme+ildct -x264-params tff=1 \
    -pix_fmt yuv420p -f mpegts "$work/10s.m2ts"
fi
for minutes in 10 60; do
  out=$work/${minutes}min.m2ts
  [ -s "$out" ] && continue
  ffmpeg -v error -nostdin -y -stream_loop $((minutes * 6 - 1)) -i "$work/10s.m2ts" -c copy \
    -f mpegts "$out.part"
  mv "$out.part" "$out"
done

seconds() {  # seconds COMMAND...: runs it, prints its wall time
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
echo "| file | frames | from the file (s) | through a pipe (s) | same table |"
echo "|---|---|---|---|---|"
for minutes in 10 60; do
  f=$work/${minutes}min.m2ts
  file_time=$(seconds "$quorvel" compare -q "$f" > "$work/file_$minutes.txt")
  frames=$(sed -n 's/.* \([0-9]*\) frames.*/\1/p' "$work/file_$minutes.txt" | head -1)
  pipe_time="not run"
  same="-"
  if [ "$minutes" -eq 10 ]; then
    pipe() {
      ffmpeg -v error -nostdin -i "$f" -f yuv4mpegpipe -fps_mode passthrough - |
        "$quorvel" compare -q - > "$work/pipe_$minutes.txt"
    }
    pipe_time=$(seconds pipe)
    same=no
    # The tables without their first line, which names the source.
    if diff <(tail -n +2 "$work/file_$minutes.txt") <(tail -n +2 "$work/pipe_$minutes.txt") > /dev/null; then
      same=yes
    fi
  fi
  echo "| ${minutes} min | $frames | $file_time | $pipe_time | $same |"
done
