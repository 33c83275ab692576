#!/usr/bin/env bash
# Video files as cameras and broadcasts leave them, made here by Debian's
# ffmpeg: for each, whether `quorvel compare FILE` gives the table a pipe of
# the whole stream gives (every figure of the JSON's settings), and whether
# its frames were sought or read in turn. Not part of CI (a minute or two).
#   bash scripts/measure/camera-files.sh [SOURCE]
# SOURCE: any video ffmpeg reads, taken as 50 pictures a second and
# interlaced from them (default: ffmpeg's moving mandelbrot; a real film
# such as opencv-doc's Megamind.avi, from Debian, shows more).
set -uo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh > /dev/null
cmake --preset release > /dev/null
cmake --build --preset release --target quorvel quorvel_cli > /dev/null
quorvel=$PWD/build/release/quorvel
source=${1:+$(realpath "$1")}

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1

input() {  # the source as ffmpeg input options, with a sine for audio
  if [ -n "$source" ]; then
    echo "-stream_loop 20 -i $source -f lavfi -i sine"
  else
    echo "-f lavfi -i mandelbrot=s=720x576:r=50 -f lavfi -i sine"
  fi
}
# interlaced SIZE FIELD: 50 pictures a second woven into 25 frames.
interlaced() {
  echo "setpts=N/50/TB,scale=$1,tinterlace=interleave_$2,setfield=$([ "$2" = top ] && echo tff || echo bff)"
}
make() {  # make NAME SECONDS VIDEO-FILTER OUTPUT-OPTIONS...
  local name=$1 seconds=$2 filter=$3
  shift 3
  # shellcheck disable=SC2046
  ffmpeg -v quiet -nostdin -y $(input) -map 0:v -map 1:a -t "$seconds" -vf "$filter" -r 25 \
    -pix_fmt yuv420p "$@" "$name"
}
bytecut() {  # bytecut FULL NAME: from a third in, at a transport packet
  tail -c +$(($(stat -c %s "$1") / 3 / 188 * 188 + 1)) "$1" > "$2"
}
h264i="-c:v libx264 -preset veryfast -flags +ilme+ildct -bf 2 -g 12 -x264-params tff=1:open-gop=1:repeat-headers=1"

make avchd.m2ts 8 "$(interlaced 1920x1080 top)" $h264i -c:a ac3 -f mpegts
ffmpeg -v quiet -nostdin -y -ss 2.3 -i avchd.m2ts -c copy -f mpegts avchd_cut.mts
bytecut avchd.m2ts avchd_air.m2ts
make bcast.ts 20 "$(interlaced 720x576 top)" -c:v mpeg2video -b:v 6M -flags +ilme+ildct -top 1 \
  -bf 2 -g 12 -c:a mp2
bytecut bcast.ts bcast_air.ts
make long_gop.ts 20 "setpts=N/25/TB,scale=720x576" -c:v libx264 -preset veryfast -g 60 \
  -sc_threshold 0 -c:a mp2
make dvd.vob 20 "$(interlaced 720x576 bottom)" -c:v mpeg2video -b:v 6M -flags +ilme+ildct \
  -top 0 -bf 2 -g 15 -c:a mp2 -f vob
ffmpeg -v quiet -nostdin -y -ss 7.3 -i dvd.vob -c copy -f vob dvd_cut.vob
make dv.avi 8 "$(interlaced 720x576 bottom)" -c:v dvvideo -c:a pcm_s16le -ar 48000
make phone.mp4 20 "setpts=N/30/TB,scale=640x480" -c:v libx264 -preset veryfast -bf 3 -c:a aac
make hevc.mp4 20 "setpts=N/25/TB,scale=640x480" -c:v libx265 -preset ultrafast \
  -x265-params log-level=none -c:a aac
ffmpeg -v quiet -nostdin -y -ss 7.3 -i hevc.mp4 -c copy -f mpegts hevc_cut.ts
make p10.mkv 8 "setpts=N/25/TB,scale=640x480" -c:v libx264 -preset veryfast \
  -pix_fmt yuv420p10le -chroma_sample_location left -c:a flac
ffmpeg -v quiet -nostdin -y -i bcast.ts -i avchd_cut.mts -map 0:v -map 0:a -map 1:v -c copy \
  -program st=0:st=1 -program st=2 programs.ts

# ffmpeg and ffprobe as quorvel finds them through --ffmpeg, each ffmpeg
# command line noted: a run asked for frames from a time or a count was a seek.
mkdir tools
printf '#!/bin/sh\necho "$*" >> %s/runs.txt\nexec %s "$@"\n' "$dir" "$(command -v ffmpeg)" > tools/ffmpeg
ln -s "$(command -v ffprobe)" tools/ffprobe
chmod +x tools/ffmpeg
settings() { sed -n '/"settings"/,$p' "$1"; }
printf '%-16s %-8s %-6s %s\n' file frames read "file = pipe"
for f in avchd.m2ts avchd_cut.mts avchd_air.m2ts bcast.ts bcast_air.ts long_gop.ts dvd.vob \
  dvd_cut.vob dv.avi phone.mp4 hevc.mp4 hevc_cut.ts p10.mkv programs.ts; do
  stream=() map=()
  [ "$f" = programs.ts ] && stream=(--stream 1) map=(-map 0:v:1)
  : > runs.txt
  "$quorvel" compare -q --json --ffmpeg "$dir/tools" "${stream[@]}" "$f" > file.json 2> /dev/null
  runs=$(grep -c -e '-seek_timestamp' -e 'gte(n,' runs.txt)
  ffmpeg -v quiet -nostdin -i "$f" "${map[@]}" -f yuv4mpegpipe -strict -1 -fps_mode passthrough - |
    "$quorvel" compare -q --json - > pipe.json
  same=no
  [ -s file.json ] && [ "$(settings file.json)" = "$(settings pipe.json)" ] && same=yes
  printf '%-16s %-8s %-6s %s\n' "$f" "$(sed -n 's/.*"frames": \([0-9]*\),/\1/p' pipe.json)" \
    "$([ "$runs" -gt 0 ] && echo sought || echo turn)" "$same"
done
