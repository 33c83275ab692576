#!/usr/bin/env bash
# quorvel on the video files users have, made here by ffmpeg: read through
# ffprobe and ffmpeg, the result the same as through a pipe from ffmpeg by
# hand; the names that must stay file names; the plain messages.
#   video_files.sh QUORVEL
set -uo pipefail
quorvel=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_status() {
  [ "$3" -eq "$2" ] || fail "$1: exit status $3, expected $2"
}
expect_message() {
  grep -qF -- "$3" "$2" || fail "$1: message \"$3\" missing from: $(cat "$2")"
}
# The frames of a YUV4MPEG2 stream without its header (whose tags may differ).
frames_of() {
  tail -n +2 "$1" | md5sum
}
make() {  # make NAME FFMPEG-OUTPUT-OPTIONS...
  local name=$1
  shift
  ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=128x96:r=25:d=0.32 \
    -f lavfi -i sine=d=0.32 "$@" -shortest "$name" || fail "ffmpeg could not make $name"
}

make tff.mpg -c:v mpeg2video -flags +ilme+ildct -top 1 -c:a mp2
make bff.mpg -c:v mpeg2video -flags +ilme+ildct -top 0 -c:a mp2
make h264i.ts -c:v libx264 -flags +ilme+ildct -x264-params tff=1 -c:a mp2
make p10.mkv -c:v libx264 -pix_fmt yuv420p10le -c:a flac
make yuv422.mkv -c:v ffv1 -pix_fmt yuv422p -c:a flac

# Each file filtered as ffmpeg's own YUV4MPEG2 of it filtered through a pipe.
for f in tff.mpg bff.mpg h264i.ts p10.mkv; do
  "$quorvel" -q -v 3 -H "$f" "$f.y4m"
  expect_status "$f" 0 $?
  ffmpeg -v error -nostdin -i "$f" -f yuv4mpegpipe -strict -1 -fps_mode passthrough - |
    "$quorvel" -q -v 3 -H - piped.y4m
  [ "$(frames_of "$f.y4m")" = "$(frames_of piped.y4m)" ] || fail "$f: not as through a pipe"
  [ "$(grep -c FRAME "$f.y4m")" -eq 8 ] || fail "$f: $(grep -c FRAME "$f.y4m") frames, not 8"
done
# The scan from the stream's own field order.
"$quorvel" tff.mpg o.y4m 2> err
expect_message "top field first" err "128x96 4:2:0 8-bit interlaced"
[ "$(head -n 1 tff.mpg.y4m | cut -d' ' -f5)" = It ] || fail "tff.mpg: $(head -n 1 tff.mpg.y4m)"
[ "$(head -n 1 bff.mpg.y4m | cut -d' ' -f5)" = Ib ] || fail "bff.mpg: $(head -n 1 bff.mpg.y4m)"
[ "$(head -n 1 p10.mkv.y4m | cut -d' ' -f5,7)" = "Ip C444p10" ] || fail "p10.mkv: $(head -n 1 p10.mkv.y4m)"

# Names that ffmpeg would take for an option or a protocol are files.
for name in -i http:x 'a|b' 'pipe:0' ' lead space'; do
  cp tff.mpg "./$name"
  "$quorvel" -q -v 3 -H -- "$name" hostile.y4m
  expect_status "input named $name" 0 $?
  cmp -s hostile.y4m tff.mpg.y4m || fail "input named $name: not read as the file"
done
# A name that is not there stays a missing file, not a protocol's address.
"$quorvel" -q 'http://localhost:9/x.mp4' o.y4m 2> err
expect_status "a URL" 1 $?

# The plain messages.
printf 'not a video at all\n' > junk.mp4
"$quorvel" -q junk.mp4 o.y4m 2> err
expect_status "unreadable" 1 $?
expect_message "unreadable" err "quorvel: junk.mp4: Invalid data found when processing input"
"$quorvel" -q yuv422.mkv o.y4m 2> err
expect_status "4:2:2" 1 $?
expect_message "4:2:2" err "the video is 4:2:2 (yuv422p); the filter rebuilds the chroma of 4:2:0 video only"
ffmpeg -v error -nostdin -y -i tff.mpg -i p10.mkv -map 0:v -map 1:v -c copy two.mkv
"$quorvel" -q two.mkv o.y4m 2> err
expect_status "two video streams" 1 $?
expect_message "two video streams" err "two.mkv holds 2 video streams; choose one with --stream N (0 to 1)"
"$quorvel" -q --stream 1 two.mkv o.y4m
expect_status "--stream 1" 0 $?
[ "$(head -n 1 o.y4m | cut -d' ' -f7)" = C444p10 ] || fail "--stream 1 read $(head -n 1 o.y4m)"
"$quorvel" -q --stream 2 two.mkv o.y4m 2> err
expect_status "--stream 2" 1 $?
expect_message "--stream 2" err "--stream 2: two.mkv holds 2 video streams (0 to 1)"
ffmpeg -v error -nostdin -y -i tff.mpg -map 0:a -c copy audio.mka
"$quorvel" -q audio.mka o.y4m 2> err
expect_status "no video" 1 $?
expect_message "no video" err "audio.mka holds no video stream"
# ffmpeg missing, or not in the folder named.
PATH=/nonexistent "$quorvel" -q tff.mpg o.y4m 2> err
expect_status "no ffmpeg" 1 $?
expect_message "no ffmpeg" err "ffprobe was not found on PATH"
expect_message "no ffmpeg" err "apt install ffmpeg"
"$quorvel" -q --ffmpeg "$dir" tff.mpg o.y4m 2> err
expect_status "--ffmpeg" 1 $?
expect_message "--ffmpeg" err "ffprobe was not found in $dir"
QUORVEL_FFMPEG=$(dirname "$(command -v ffmpeg)") PATH=/nonexistent "$quorvel" -q tff.mpg o.y4m
expect_status "QUORVEL_FFMPEG" 0 $?
# A file cut short (still being written): its complete frames.
head -c $(($(stat -c %s h264i.ts) / 2)) h264i.ts > cut.ts
"$quorvel" -q cut.ts cut.y4m
expect_status "cut short" 0 $?
n=$(grep -c FRAME cut.y4m)
[ "$n" -ge 1 ] && [ "$n" -lt 8 ] || fail "cut short: $n frames"
# No ffmpeg is left behind by a run that stops early.
"$quorvel" -q "$dir/h264i.ts" - 2> /dev/null | head -c 10 > /dev/null
sleep 0.2
pgrep -f "file:$dir/h264i.ts" > /dev/null && fail "an ffmpeg outlived its run"

[ "$failures" -eq 0 ] && echo "video files: all passed"
exit $((failures > 0))
