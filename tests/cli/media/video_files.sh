#!/usr/bin/env bash
# quorvel on the video files users have, made here by ffmpeg: read through
# ffprobe and ffmpeg, the result the same as through a pipe from ffmpeg by
# hand; the names that must stay file names; the plain messages.
#   video_files.sh QUORVEL
set -uo pipefail
quorvel=$(realpath "$1")
# shellcheck source=../checks.sh
source "$(dirname "$0")/../checks.sh"
cd "$dir" || exit 1
# Whether a process whose command line holds PATTERN is still there two
# seconds on: a child killed as its run ended may take a moment to go on a
# loaded machine, but one left behind stays.
outlives() {
  for _ in $(seq 20); do
    pgrep -f "$1" > /dev/null || return 1
    sleep 0.1
  done
  return 0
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
# A file named as one of the run's own open files (a redirection) is that
# file to ffprobe and ffmpeg too, not their own standard input.
for name in /dev/stdin /proc/self/fd/0 /dev/fd/0; do
  "$quorvel" -q -v 3 -H "$name" byname.y4m < tff.mpg 2> err
  expect_status "$name < tff.mpg" 0 $? err
  cmp -s byname.y4m tff.mpg.y4m || fail "$name < tff.mpg: not the frames of tff.mpg"
done
# The scan from the stream's own field order.
"$quorvel" -v 0 tff.mpg o.y4m 2> err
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
# A file whose picture size changes part-way is never rescaled: the frames
# before the change as the first part's own, then ffmpeg's error, status 1.
# compare fails there too, reading in turn (the short file) or by seeking
# (the long one, sought into its second part).
parts() {  # parts NAME SECONDS
  ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=s=128x96:r=25:d=$2" -c:v mpeg2video -g 12 \
    "$1.1.ts" &&
    ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=s=176x144:r=25:d=$2" -c:v mpeg2video -g 12 \
      -output_ts_offset "$2" "$1.2.ts" &&
    cat "$1.1.ts" "$1.2.ts" > "$1.ts" || fail "ffmpeg could not make $1.ts"
}
parts resized 0.32
parts long_resized 40
"$quorvel" -q -v 1 resized.1.ts first.y4m
"$quorvel" -q -v 1 resized.ts resized.y4m 2> err
expect_status "size changes" 1 $? err
expect_message "size changes" err "complete frames before it were written to resized.y4m"
[ "$(grep -c FRAME resized.y4m)" -ge 1 ] && cmp -s -n "$(stat -c %s resized.y4m)" resized.y4m first.y4m ||
  fail "size changes: resized.y4m is not the first part's frames"
for f in resized.ts long_resized.ts; do
  "$quorvel" compare -q "$f" > out 2> err
  expect_status "compare, size changes in $f" 1 $? err
done
expect_message "compare, sought" err "the picture size changes part-way"
# No ffmpeg is left behind by a run that stops early.
"$quorvel" -q "$dir/h264i.ts" - 2> /dev/null | head -c 10 > /dev/null
outlives "file:$dir/h264i.ts" && fail "an ffmpeg outlived its run"
# A run started in the background, SIGINT ignored as a script's "&" leaves
# it, goes on through a Ctrl-C to its process group: ffmpeg, which catches
# SIGINT whatever it inherits, is not in that group, so the file is filtered
# whole rather than cut at the signal and taken for a file cut short. The
# output is a pipe read only after the signal, so ffmpeg is still decoding.
ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=640x360:r=25:d=4 -c:v mpeg2video bg.mpg ||
  fail "ffmpeg could not make bg.mpg"
mkfifo bg.fifo
setsid bash -c 'trap "" INT; exec "$0" -q -v 3 bg.mpg -' "$quorvel" > bg.fifo 2> err &
pid=$!
exec 3< bg.fifo
for _ in $(seq 100); do
  pgrep -f "ffmpeg.*file:$dir/bg.mpg" > /dev/null && break
  sleep 0.05
done
kill -INT -- "-$pid"
cat <&3 > bg.y4m
exec 3<&-
wait "$pid"
expect_status "Ctrl-C to a background run" 0 $? err
[ "$(grep -c FRAME bg.y4m)" -eq 100 ] || fail "Ctrl-C to a background run: $(grep -c FRAME bg.y4m) frames, not 100"

# Containers: the filtered frames kept exactly, the audio copied, the field
# order and depth kept.
"$quorvel" -q -v 3 -H tff.mpg tff.mkv
expect_status ".mkv" 0 $?
ffmpeg -v error -nostdin -i tff.mkv -f yuv4mpegpipe -strict -1 - > back.y4m
[ "$(frames_of back.y4m)" = "$(frames_of tff.mpg.y4m)" ] || fail ".mkv: not the filtered frames"
streams=$(ffprobe -v error -show_entries stream=codec_name,pix_fmt,field_order -of csv=p=0 tff.mkv)
[ "$streams" = "$(printf 'ffv1,yuv444p,tt\nmp2')" ] || fail ".mkv streams: $streams"
for out in p10.mkv:p10.nut bff.mpg:bff.mov bff.mpg:bff.MP4 bff.mpg:bff.avi; do
  "$quorvel" -q -v 1 "${out%:*}" "${out#*:}"
  expect_status "$out" 0 $?
  ffmpeg -v error -nostdin -i "${out#*:}" -f yuv4mpegpipe -strict -1 - > back.y4m
  "$quorvel" -q -v 1 "${out%:*}" direct.y4m
  [ "$(frames_of back.y4m)" = "$(frames_of direct.y4m)" ] || fail "$out: not lossless"
done
# A named pipe is written directly: its reader gets the whole container.
mkfifo fifo.mkv
timeout 120 cat fifo.mkv > from_fifo.mkv &
reader=$!
timeout 120 "$quorvel" -q -v 3 -H tff.mpg fifo.mkv
expect_status "a named pipe .mkv" 0 $?
wait "$reader"
ffmpeg -v error -nostdin -i from_fifo.mkv -f yuv4mpegpipe -strict -1 - > back.y4m
[ "$(frames_of back.y4m)" = "$(frames_of tff.mpg.y4m)" ] || fail "a named pipe .mkv: not the filtered frames"
"$quorvel" -q p10.mkv p10.mov 2> err
expect_status "flac into .mov" 1 $?
expect_message "flac into .mov" err "ffmpeg could not write p10.mov: flac only supported in MP4."

"$quorvel" -q --encode '-c:v libx264 -crf 20 -metadata "title=a b"' tff.mpg enc.mkv
expect_status "--encode" 0 $?
[ "$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 enc.mkv | head -1)" = h264 ] ||
  fail "--encode: $(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 enc.mkv)"
# --encode adds options, never a file; a failed ffmpeg leaves the earlier
# file and no temporary one.
for args in '-c:v libx264 stray.mkv' '-an other.mkv' '-f avi' '-y' '-c:v'; do
  "$quorvel" -q --encode "$args" tff.mpg enc.mkv 2> err
  expect_status "--encode '$args'" 2 $?
done
[ ! -e stray.mkv ] && [ ! -e other.mkv ] || fail "--encode wrote a file of its own"
echo old > kept.mkv
"$quorvel" -q --encode '-c:v no_such_codec' tff.mpg kept.mkv 2> err
expect_status "encoder fails" 1 $?
expect_message "encoder fails" err "Unknown encoder 'no_such_codec'"
expect_message "encoder fails" err "kept.mkv was left as it was"
[ "$(cat kept.mkv)" = old ] || fail "a failed encode replaced kept.mkv"
no_temps "encoder fails"
"$quorvel" -q --encode '-c:v libx264' tff.mpg out.y4m 2> err
expect_status "--encode with .y4m" 2 $?
# A run ended by a signal while ffmpeg writes: ffmpeg gone, no temporary file.
mkfifo slow.y4m
ffmpeg -v error -nostdin -i tff.mpg -f yuv4mpegpipe raw.y4m
# A container output needs ffmpeg to write it and ffprobe to read it back:
# either missing stops the run before -v auto reads the input for its
# choice, the earlier file kept.
mkdir -p only
ln -sf "$(command -v ffmpeg)" only/ffmpeg
for c in "$dir/nothing|ffmpeg" "only|ffprobe"; do
  IFS='|' read -r folder missing <<< "$c"
  echo precious > tools.mkv
  "$quorvel" --ffmpeg "$folder" raw.y4m tools.mkv 2> err
  expect_status "--ffmpeg $folder, a container" 1 $? err
  expect_message "--ffmpeg $folder, a container" err "$missing was not found in $folder"
  ! grep -q "chose" err || fail "--ffmpeg $folder, a container: -v auto read the input first"
  [ "$(cat tools.mkv)" = precious ] || fail "--ffmpeg $folder, a container: the earlier file was replaced"
done
{ head -c 40000 raw.y4m; sleep 30; } > slow.y4m &
writer=$!
"$quorvel" -q slow.y4m "$dir/killed.mkv" &
run=$!
sleep 1
kill -TERM "$run"
wait "$run"
expect_status "killed" 143 $?
kill "$writer" 2> /dev/null
sleep 0.2
no_temps "killed"
outlives "file:$dir/" && fail "a killed run left ffmpeg running"
# The output may not be the input, whatever it is called.
ln -s tff.mkv link.mkv
"$quorvel" -q tff.mkv link.mkv 2> err
expect_status "same file" 2 $?
expect_message "same file" err "is the same file as the input"

# A full disk or a file-size limit cuts ffmpeg's file short (under a
# file-size limit its writes fail with EFBIG: quorvel ignores SIGXFSZ, and
# the ffmpeg it starts inherits that). Told -xerror, ffmpeg fails; the file
# is also read back before it takes its name, for an ffmpeg that ends well
# all the same (below). Status 1, the earlier file kept, no temporary file.
limited=("mkv|" "mp4|" "avi|" "nut|" "mkv|-vf null")
for c in "${limited[@]}"; do
  IFS='|' read -r ext encode <<< "$c"
  encode_args=()
  [ -z "$encode" ] || encode_args=(--encode "$encode")
  "$quorvel" -q -v 1 "${encode_args[@]}" tff.mpg "whole.$ext"
  expect_status "whole .$ext $encode" 0 $?
  echo precious > earlier
  cp earlier "limited.$ext"
  # Cut a few KiB short, into the last frames or the index.
  (ulimit -f $(($(stat -c %s "whole.$ext") / 1024 - 4)); "$quorvel" -q -v 1 "${encode_args[@]}" tff.mpg "limited.$ext" 2> err)
  expect_status ".$ext $encode under ulimit -f" 1 $? err
  expect_message ".$ext $encode under ulimit -f" err "limited.$ext was left as it was"
  cmp -s "limited.$ext" earlier || fail ".$ext $encode under ulimit -f: the earlier file was replaced"
  no_temps ".$ext $encode under ulimit -f"
done
# An ffmpeg that ends well with its file cut short: the file's frames are
# counted before it takes its name.
mkdir -p cutting
cat > cutting/ffmpeg << 'EOF2'
#!/usr/bin/env bash
ffmpeg "$@" || exit
out=${*: -1}
case $out in
  file:*) truncate -s $(($(stat -c %s "${out#file:}") * 2 / 3)) "${out#file:}" ;;
esac
EOF2
chmod +x cutting/ffmpeg
ln -sf "$(command -v ffprobe)" cutting/ffprobe
cp earlier cut.mkv
"$quorvel" -q -v 1 --ffmpeg cutting tff.mpg cut.mkv 2> err
expect_status "an ffmpeg that cuts its file" 1 $? err
expect_message "an ffmpeg that cuts its file" err "the file ffmpeg wrote for cut.mkv holds"
cmp -s cut.mkv earlier || fail "an ffmpeg that cuts its file: the earlier file was replaced"
no_temps "an ffmpeg that cuts its file"
# Options that change the frames (here a lower rate, which drops frames)
# make a file with fewer, which is kept.
count() {
  ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets \
    -of csv=p=0 "$1"
}
"$quorvel" -q -v 1 --encode "-r 10" tff.mpg fewer.mkv 2> err
expect_status "--encode -r 10" 0 $? err
packets=$(count fewer.mkv)
[ "$packets" -gt 0 ] && [ "$packets" -lt "$(count whole.mkv)" ] ||
  fail "--encode -r 10: $packets frames, against $(count whole.mkv) at the input's rate"

# No thread to be had for ffprobe's or ffmpeg's messages (a thread's stack is
# as large as the stack limit: 1 GB, under 300 MB of address space, where the
# program itself has room): a message and status 1, never an abort; the
# earlier output kept, no temporary file left. A sanitized build reserves
# address space of its own, which such a limit does not leave it.
if LC_ALL=C grep -qa __asan_init "$quorvel"; then
  echo "skipped: no thread to be had, in a sanitized build"
else
  short=("-q -v 1 tff.mpg short.y4m" "-q -v 1 raw.y4m short.mkv" "compare -q tff.mpg")
  for c in "${short[@]}"; do
    echo earlier > short.y4m
    echo earlier > short.mkv
    # shellcheck disable=SC2086
    (ulimit -S -s 1000000 -v 300000; "$quorvel" $c > out 2> err)
    expect_status "quorvel $c with no thread" 1 $? err
    expect_message "quorvel $c with no thread" err ": out of memory"
    [ "$(cat short.y4m)" = earlier ] && [ "$(cat short.mkv)" = earlier ] ||
      fail "quorvel $c with no thread: the earlier output was replaced"
    no_temps "quorvel $c with no thread"
  done
fi

# Advice from a file, which seeks to the frames it scores, is the advice a
# pipe of the whole stream gives; the stream's own facts are reported, and
# the pictures decide the scan where the field order says otherwise.
interlaced="mandelbrot=s=160x120:r=50,tinterlace=interleave_top,setfield=tff"
moving() {  # moving NAME FILTER FFMPEG-OUTPUT-OPTIONS...
  local name=$1 filter=$2
  shift 2
  ffmpeg -v error -nostdin -y -f lavfi -i "$filter" -t 1.6 -pix_fmt yuv420p "$@" "$name" ||
    fail "ffmpeg could not make $name"
}
moving adv_tff.mpg "$interlaced" -c:v mpeg2video -flags +ilme+ildct -top 1 -g 12
moving adv_bff.mpg "mandelbrot=s=160x120:r=50,tinterlace=interleave_bottom,setfield=bff" \
  -c:v mpeg2video -flags +ilme+ildct -top 0 -g 12
moving adv_h264.ts "$interlaced" -c:v libx264 -flags +ilme+ildct -x264-params tff=1 -g 12
moving adv_p10.mkv "mandelbrot=s=160x120:r=25" -c:v libx264 -pix_fmt yuv420p10le -g 12
moving adv_tagged_i.mpg "mandelbrot=s=160x120:r=25" -c:v mpeg2video -flags +ilme+ildct -top 1
moving adv_tagged_p.mp4 "$interlaced" -c:v libx264 -g 12
settings() { sed -n '/"settings"/,$p' "$1"; }
for f in adv_tff.mpg adv_bff.mpg adv_h264.ts adv_tagged_i.mpg adv_tagged_p.mp4; do
  "$quorvel" compare -q --json "$f" > file.json
  expect_status "compare $f" 0 $?
  ffmpeg -v error -nostdin -i "$f" -f yuv4mpegpipe -fps_mode passthrough - |
    "$quorvel" compare -q --json - > pipe.json
  [ "$(settings file.json)" = "$(settings pipe.json)" ] || fail "$f: the file's advice is not the pipe's"
  grep -qF '"frames": 40,' file.json || fail "$f: $(grep frames file.json)"
done
# A broadcast captured from the air begins inside a group of pictures: the
# frames before its first key frame, never decoded, are not counted either.
moving adv_air.ts "$interlaced" -c:v libx264 -flags +ilme+ildct -bf 2 -g 12 \
  -x264-params tff=1:open-gop=1:repeat-headers=1
tail -c +$(($(stat -c %s adv_air.ts) / 3 / 188 * 188 + 1)) adv_air.ts > adv_capture.ts
"$quorvel" compare -q --json adv_capture.ts > file.json
expect_status "compare adv_capture.ts" 0 $?
ffmpeg -v error -nostdin -i adv_capture.ts -f yuv4mpegpipe -fps_mode passthrough - 2> /dev/null |
  "$quorvel" compare -q --json - > pipe.json
[ "$(settings file.json)" = "$(settings pipe.json)" ] && [ "$(grep '"frames"' file.json)" = "$(grep '"frames"' pipe.json)" ] ||
  fail "adv_capture.ts: the file's advice is not the pipe's"
"$quorvel" compare adv_tff.mpg > table.txt 2> /dev/null
expect_message "facts" table.txt "The file says: mpeg2video yuv420p, field order tt, chroma sited left"
expect_message "facts" table.txt "Scan read from the pictures: interlaced, top field first"
"$quorvel" compare adv_bff.mpg > table.txt 2> /dev/null
expect_message "bottom first" table.txt "Scan read from the pictures: interlaced, bottom field first"
"$quorvel" compare adv_tagged_i.mpg > table.txt 2> /dev/null
expect_message "tagged interlaced" table.txt "Its field order says interlaced, its pictures progressive: the pictures decide."
"$quorvel" compare adv_tagged_p.mp4 > table.txt 2> /dev/null
expect_message "tagged progressive" table.txt "Its field order says progressive, its pictures interlaced"
# 10 bits: the siting from the stream, which a YUV4MPEG2 pipe cannot carry.
"$quorvel" compare -q --json adv_p10.mkv > file.json
grep -qF '"siting": "420mpeg2"' file.json || fail "10-bit siting: $(grep siting file.json)"

# With no setting, -v auto: the setting compare recommends, said on standard
# error, the output that setting gives; from a pipe, from its first frames.
recommended() { sed -n 's/^Recommended: .*(quorvel \([^;]*\);.*/\1/p' "$1"; }
chosen() { sed -n 's/.*-v auto chose .* (quorvel \([^)]*\)).*/\1/p' "$1"; }
for f in adv_tff.mpg adv_tagged_i.mpg adv_tagged_p.mp4; do
  "$quorvel" compare "$f" > table.txt 2> /dev/null
  "$quorvel" "$f" auto.y4m 2> err
  expect_status "-v auto on $f" 0 $?
  [ -n "$(recommended table.txt)" ] && [ "$(chosen err)" = "$(recommended table.txt)" ] ||
    fail "-v auto on $f chose \"$(chosen err)\", compare recommends \"$(recommended table.txt)\""
  read -ra setting <<< "$(chosen err)"
  "$quorvel" -q "${setting[@]}" "$f" explicit.y4m
  cmp -s auto.y4m explicit.y4m || fail "-v auto on $f: not the output of ${setting[*]}"
done
ffmpeg -v error -nostdin -i adv_tff.mpg -f yuv4mpegpipe - | "$quorvel" - auto.y4m 2> err
expect_status "-v auto from a pipe" 0 $?
expect_message "-v auto from a pipe" err "frames of standard input as quorvel compare estimates it"
read -ra setting <<< "$(chosen err)"
[ "${#setting[@]}" -gt 0 ] && "$quorvel" -q "${setting[@]}" adv_tff.mpg explicit.y4m &&
  [ "$(frames_of auto.y4m)" = "$(frames_of explicit.y4m)" ] || fail "-v auto from a pipe: not ${setting[*]}"
[ "$(grep -c FRAME auto.y4m)" -eq 40 ] || fail "-v auto from a pipe: $(grep -c FRAME auto.y4m) frames"
"$quorvel" -q -v 0 adv_tff.mpg plain.y4m 2> err
[ ! -s err ] && ! cmp -s plain.y4m auto.y4m || fail "-v 0: not plain repetition"

# --frame past a video file's end: refused before the run, as for a stream.
echo old > old.png
"$quorvel" compare -q --png old.png --frame 8 p10.mkv > out 2> err
expect_status "compare --frame 8 of 8 frames" 2 $?
expect_message "compare --frame 8 of 8 frames" err "--frame 8 is beyond the last frame of p10.mkv"
[ ! -s out ] && [ "$(cat old.png)" = old ] || fail "compare --frame 8 of 8 frames: a report or old.png changed"

# compare takes --ffmpeg and --stream as quorvel does, and lists them.
for option in "--ffmpeg DIR" "--stream N"; do
  "$quorvel" compare --help | grep -qF -- "$option" || fail "compare --help lacks $option"
done
"$quorvel" compare -q --ffmpeg "$dir" tff.mpg > out 2> err
expect_status "compare --ffmpeg" 1 $?
expect_message "compare --ffmpeg" err "ffprobe was not found in $dir"
"$quorvel" compare -q --json --stream 1 two.mkv > out 2> err
expect_status "compare --stream 1" 0 $? err
grep -qF '"bitDepth": 10,' out || fail "compare --stream 1 read $(grep bitDepth out)"
"$quorvel" compare -q --stream 2 two.mkv > out 2> err
expect_status "compare --stream 2" 1 $?
expect_message "compare --stream 2" err "--stream 2: two.mkv holds 2 video streams (0 to 1)"

# A 4:4:4 video file is a source compare subsamples, as a 4:4:4 YUV4MPEG2
# stream is (and an --original): the same table. The filter refuses it, and
# compare a 4:2:2 one, with the plain message.
make yuv444.mkv -c:v ffv1 -pix_fmt yuv444p -c:a flac
ffmpeg -v error -nostdin -i yuv444.mkv -f yuv4mpegpipe -strict -1 yuv444.y4m
"$quorvel" compare -q --json yuv444.mkv > file.json
expect_status "compare 4:4:4 file" 0 $?
"$quorvel" compare -q --json --write-420 s420.y4m yuv444.y4m > y4m.json
[ "$(settings file.json)" = "$(settings y4m.json)" ] || fail "compare 4:4:4 file: not the YUV4MPEG2's table"
"$quorvel" compare -q --json --original yuv444.mkv s420.y4m > file.json
expect_status "compare --original 4:4:4 file" 0 $?
"$quorvel" compare -q --json --original yuv444.y4m s420.y4m > y4m.json
[ "$(settings file.json)" = "$(settings y4m.json)" ] || fail "--original 4:4:4 file: not the YUV4MPEG2's table"
# A shorter original file is refused before the run (before the plug-in
# is loaded), as one of another size is.
ffmpeg -v error -nostdin -y -i yuv444.mkv -frames:v 4 -c copy short444.mkv
refusals=(
  "compare -q --plugin none.so --original short444.mkv s420.y4m|short444.mkv: the original ends before the stream (frame 5 of the original is missing)"
  "-q yuv444.mkv o.y4m|the video is 4:4:4 (yuv444p); the filter rebuilds the chroma of 4:2:0 video only"
  "compare -q yuv422.mkv|the video is 4:2:2 (yuv422p); the filter rebuilds the chroma of 4:2:0 video only"
)
for c in "${refusals[@]}"; do
  # shellcheck disable=SC2086
  "$quorvel" ${c%%|*} > out 2> err
  expect_status "quorvel ${c%%|*}" 1 $?
  expect_message "quorvel ${c%%|*}" err "${c#*|}"
done

# A container written keeps the colour tags of its source, including those
# ffprobe and ffmpeg's options name differently (PAL's and NTSC's transfers,
# bt470bg and bt470m to ffprobe, gamma28 and gamma22 to -color_trc).
for trc in gamma28 gamma22 smpte170m; do
  ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=128x96:r=25:d=0.2 -pix_fmt yuv420p \
    -color_trc "$trc" -colorspace bt470bg -color_primaries bt470bg -c:v mpeg2video "trc.mpg" ||
    fail "ffmpeg could not make a clip tagged $trc"
  probed=$(ffprobe -v error -select_streams v:0 -show_entries stream=color_transfer,color_space -of csv=p=0 trc.mpg | tr -d ,)
  "$quorvel" -q -v 3 trc.mpg trc.mkv 2> err
  expect_status "a source tagged $trc to .mkv" 0 $? err
  kept=$(ffprobe -v error -select_streams v:0 -show_entries stream=color_transfer,color_space -of csv=p=0 trc.mkv | tr -d ,)
  [ "$kept" = "$probed" ] || fail "a source tagged $trc to .mkv: tags $kept, not $probed"
done

# Frames lost from a file (a second of 25, here) keep their place in a
# container written with the file's audio: the frames after the gap at
# their own times, the repeated frame before it filling the gap. A
# YUV4MPEG2 stream has each decoded frame once.
ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=128x96:r=25:d=4 -f lavfi -i sine=d=4 \
  -vf "select='not(between(n,25,49))'" -fps_mode passthrough -c:v libx264 -c:a aac -shortest \
  gap.mp4 || fail "ffmpeg could not make gap.mp4"
last_frame() {
  ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 "$1" | tail -n 1 |
    tr -d ,
}
"$quorvel" -q -v 3 gap.mp4 gap.mkv 2> err
expect_status "frames lost, to .mkv" 0 $? err
awk -v a="$(last_frame gap.mp4)" -v b="$(last_frame gap.mkv)" 'BEGIN { exit !(b - a < 0.1 && a - b < 0.1) }' ||
  fail "frames lost, to .mkv: the last frame at $(last_frame gap.mkv) s, not $(last_frame gap.mp4) s"
"$quorvel" -q -v 3 gap.mp4 gap.y4m 2> err
[ "$(grep -c FRAME gap.y4m)" -eq 75 ] || fail "frames lost, to YUV4MPEG2: $(grep -c FRAME gap.y4m) frames, not 75"
# An interlaced stream whose stated rate is its field rate, twice its mean,
# comes at its rate: to a container, each frame once.
ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=128x96:r=25:d=2 -c:v libx264 \
  -flags +ilme+ildct -x264-params tff=1 -bsf:v h264_metadata=tick_rate=25/1 fields.ts ||
  fail "ffmpeg could not make fields.ts"
"$quorvel" -q -v 3 fields.ts fields.mkv 2> err
expect_status "the field rate stated, to .mkv" 0 $? err
n=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 fields.mkv)
[ "$n" = 50 ] || fail "the field rate stated, to .mkv: $n frames, not 50"

finish "video files"
