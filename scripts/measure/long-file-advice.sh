#!/usr/bin/env bash
# How long `quorvel compare` takes to advise on long 1080i H.264 files: read
# from the file (it seeks to the frames it scores) beside the same stream
# decoded whole through a pipe, in one run; and whether both give one table.
#   scripts/measure/long-file-advice.sh [WORK_DIR]
# (PIPE=0 leaves the pipe out: it takes minutes.)
# The material is made once in WORK_DIR (default /tmp/quorvel-long, about
# 3 GB): ten seconds of 1920x1080 interlaced video (top field first, 25
# frames a second, a GOP of 12 as camcorders make) encoded by libx264 without
# B-frames, then repeated without re-encoding into a ten-minute and a one-hour
# transport stream. (With B-frames, each seam between copies leaves frames
# the decoder drops, which a real recording does not have; frames are then
# no longer where their count says, and the file's table drifts from the
# pipe's.) The pipe reads the ten-minute file only: decoding the whole hour
# takes far longer than anyone waits for advice.
set -euo pipefail
cd "$(dirname "$0")/../.."
work=${1:-/tmp/quorvel-long}
quorvel=${QUORVEL:-build/release/quorvel}
mkdir -p "$work"

if [ ! -s "$work/10s-nob.m2ts" ]; then
  ffmpeg -v error -nostdin -y -f lavfi \
    -i "testsrc2=s=1920x1080:r=50,noise=alls=12:allf=t,tinterlace=interleave_top,setfield=tff" \
    -t 10 -c:v libx264 -preset veryfast -b:v 8M -g 12 -bf 0 -flags +ilme+ildct -x264-params tff=1 \
    -pix_fmt yuv420p -f mpegts "$work/10s-nob.m2ts"
fi
for minutes in 10 60; do
  out=$work/${minutes}min-nob.m2ts
  [ -s "$out" ] && continue
  ffmpeg -v error -nostdin -y -stream_loop $((minutes * 6 - 1)) -i "$work/10s-nob.m2ts" -c copy \
    -f mpegts "$out.part"
  mv "$out.part" "$out"
done

timed() {  # timed OUT COMMAND...: runs it, its output into OUT; prints its wall (CPU) time
  local out=$1 TIMEFORMAT='%R %U %S' times
  shift
  times=$({ time "$@" > "$out"; } 2>&1 | tail -1)
  read -r wall user sys <<< "$times"
  printf '%.1f (%.1f)\n' "$wall" "$(echo "$user + $sys" | bc)"
}
pipe() {  # pipe FILE: the whole stream decoded by ffmpeg into compare
  ffmpeg -v error -nostdin -i "$1" -f yuv4mpegpipe -fps_mode passthrough - | "$quorvel" compare -q -
}
# The rows and the recommendation: what must be the same from the file and
# through the pipe (the lines above them name the source and its facts).
table() { sed -n '/^  setting/,$p' "$1"; }

echo "$(nproc) processors, load before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
# Wall time, and in brackets the CPU time of the program and its children
# (ffmpeg, ffprobe): on a busy machine the wall time grows, the CPU time
# much less.
echo "| file | frames | from the file, s (CPU) | through a pipe, s (CPU) | same table |"
echo "|---|---|---|---|---|"
for minutes in 10 60; do
  f=$work/${minutes}min-nob.m2ts
  file_time=$(timed "$work/file_$minutes.txt" "$quorvel" compare -q "$f")
  frames=$(sed -n '1s/.* \([0-9]*\) frames.*/\1/p' "$work/file_$minutes.txt")
  pipe_time="not run"
  same="-"
  if [ "$minutes" -eq 10 ] && [ "${PIPE:-1}" != 0 ]; then
    pipe_time=$(timed "$work/pipe_$minutes.txt" pipe "$f")
    same=no
    [ "$(table "$work/file_$minutes.txt")" = "$(table "$work/pipe_$minutes.txt")" ] && same=yes
  fi
  echo "| ${minutes} min | $frames | $file_time | $pipe_time | $same |"
done
