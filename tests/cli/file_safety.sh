#!/usr/bin/env bash
# The user's files against everything that can go wrong, end to end on the
# built program: an output naming an input, failed runs over earlier outputs,
# full disks, file-size limits, modes, owners and links, signals, short memory.
# After every case: no input or earlier output changed, no temporary file left.
#   file_safety.sh QUORVEL MAKE_TEST_CLIP SANITIZED
# SANITIZED=1 (AddressSanitizer build) skips the short-memory cases, which a
# sanitizer's own reservations make meaningless.
set -uo pipefail
quorvel=$1
make_clip=$2
sanitized=${3:-0}
# shellcheck source=checks.sh
source "$(dirname "$0")/checks.sh"
writers=()
at_exit 'for w in "${writers[@]}"; do kill "$w" 2>/dev/null; done'
cd "$dir" || exit 1
skipped=0

skip() {
  echo "skipped: $*"
  skipped=$((skipped + 1))
}

# check NAME EXPECTED_STATUS STATUS [TEXT]: the status, and TEXT in file err.
check() {
  expect_status "$1" "$2" "$3" err
  [ $# -lt 4 ] || expect_message "$1" err "$4"
}

# unchanged NAME FILE COPY
unchanged() {
  cmp -s "$2" "$3" || fail "$1: $2 was changed"
}

"$make_clip" --size 64x48 --frames 3 a.y4m || fail "make_test_clip"
"$make_clip" --size 64x48 --frames 3 --444 m.y4m || fail "make_test_clip 4:4:4"
"$make_clip" --size 320x240 --frames 20 big.y4m || fail "make_test_clip big"
"$make_clip" --size 320x240 --frames 5 --444 big444.y4m || fail "make_test_clip big 4:4:4"
cp a.y4m a.orig
cp m.y4m m.orig
"$quorvel" compare -q --write-420 s420.y4m m.y4m > /dev/null || fail "compare --write-420"
cp s420.y4m s420.orig
"$quorvel" -q -v 0 a.y4m good.y4m || fail "a first run"
cp good.y4m good.orig
header=$(head -n 1 good.y4m)
frame420=$((6 + 64 * 48 * 3 / 2))

# --- An output that is an input, or another output, by any name: refused
# before anything is read, status 2.
ln -s a.y4m a-link.y4m
ln a.y4m a-hard.y4m
ln -s m.y4m m-link.y4m
ln m.y4m m-hard.y4m
mkdir sub
filter_same=(
  "a.y4m a.y4m"
  "a.y4m ./a.y4m"
  "a.y4m $dir/a.y4m"
  "a.y4m sub/../a.y4m"
  "a.y4m a-link.y4m"
  "a-link.y4m a.y4m"
  "a.y4m a-hard.y4m"
)
for args in "${filter_same[@]}"; do
  # shellcheck disable=SC2086
  "$quorvel" -q -v 0 $args 2> err
  check "quorvel $args" 2 $? "is the same file as the input"
done
"$quorvel" -q -v 0 - a.y4m < a.y4m 2> err
check "quorvel - a.y4m < a.y4m" 2 $? "is the same file as the input (standard input)"
"$quorvel" -q -v 0 a.y4m - >> a.y4m 2> err
check "quorvel a.y4m - >> a.y4m" 2 $? "is the same file as the input"
compare_same=(
  "--write-420 m.y4m m.y4m|is the same file as the source"
  "--png m.y4m m.y4m|is the same file as the source"
  "--png ./m.y4m m.y4m|is the same file as the source"
  "--write-420 m-link.y4m m.y4m|is the same file as the source"
  "--png m-hard.y4m m.y4m|is the same file as the source"
  "--write-420 m.y4m m-link.y4m|is the same file as the source"
  "--png x.png --write-420 ./x.png m.y4m|are the same file"
  "--png x.png --write-420 sub/../x.png|are the same file"
  "--png - --write-420 - m.y4m|are the same file"
  "--original m.y4m --png m.y4m s420.y4m|is the same file as --original"
  "--original m.y4m --png ./m.y4m s420.y4m|is the same file as --original"
  "--original m.y4m --png m-link.y4m s420.y4m|is the same file as --original"
  "--original m.y4m --png $dir/m.y4m s420.y4m|is the same file as --original"
  "--original m-hard.y4m --png m.y4m s420.y4m|is the same file as --original"
  "--png s420.y4m s420.y4m|is the same file as the source"
  "--original - -|cannot both be read from standard input"
)
for c in "${compare_same[@]}"; do
  # shellcheck disable=SC2086
  "$quorvel" compare -q ${c%%|*} > out 2> err
  check "quorvel compare ${c%%|*}" 2 $? "${c#*|}"
  [ ! -s out ] || fail "compare ${c%%|*}: printed a report"
done
"$quorvel" compare -q --write-420 - m.y4m >> m.y4m 2> err
check "compare --write-420 - >> m.y4m" 2 $? "is the same file as the source"
# The report on standard output is an output too: appended to an input, it
# would change it.
"$quorvel" compare -q s420.y4m >> s420.y4m 2> err
check "compare s420.y4m >> s420.y4m" 2 $? "the report (standard output) is the same file as the source"
"$quorvel" compare -q --original m.y4m s420.y4m >> m.y4m 2> err
check "compare --original m.y4m >> m.y4m" 2 $? "the report (standard output) is the same file as --original"
# The files a run reads besides its video, which no output may be: the
# plug-in, read by every run but --write-clip's, from --plugin or beside the
# program; the program itself, by every run; ffmpeg and ffprobe in the
# folder --ffmpeg or QUORVEL_FFMPEG names (here a copy of the program and its
# plug-in, and stand-ins for the tools).
mkdir bin tools
cp "$quorvel" "$(dirname "$quorvel")/libquorvel.so" bin/
cp bin/libquorvel.so p.so
cp p.so plugin.orig
ln -s bin/libquorvel.so plugin-link.mkv
cp bin/quorvel program.orig
ln bin/quorvel quorvel-link.y4m
echo "ffmpeg" > tools/ffmpeg
echo "ffprobe" > tools/ffprobe
read_by_run=(
  "-q -v 1 --plugin p.so a.y4m p.so|the plug-in"
  "-q -v 1 --plugin p.so a.y4m ./p.so|the plug-in"
  "-q -v 1 a.y4m bin/libquorvel.so|the plug-in"
  "-q a.y4m bin/libquorvel.so|the plug-in"
  "-q -v 1 a.y4m plugin-link.mkv|the plug-in"
  "compare -q --png bin/libquorvel.so m.y4m|the plug-in"
  "compare -q --plugin p.so --write-420 p.so m.y4m|the plug-in"
  "-q -v 1 a.y4m bin/quorvel|the program"
  "-q a.y4m quorvel-link.y4m|the program"
  "compare -q --write-420 bin/quorvel m.y4m|the program"
  "compare -q --write-clip bin/quorvel|the program"
  "compare -q --write-clip bin/libquorvel.so|the plug-in"
  "compare -q --plugin p.so --write-clip p.so|the plug-in"
  "-q -v 1 --ffmpeg tools a.y4m tools/ffprobe|ffprobe"
  "compare -q --ffmpeg tools/ --png tools/ffmpeg m.y4m|ffmpeg"
)
for entry in "${read_by_run[@]}"; do
  args=${entry%|*}
  # shellcheck disable=SC2086
  bin/quorvel $args > out 2> err
  check "quorvel $args" 2 $? "is the same file as ${entry#*|}"
done
bin/quorvel compare -q m.y4m >> bin/libquorvel.so 2> err
check "compare m.y4m >> the plug-in" 2 $? "the report (standard output) is the same file as the plug-in"
QUORVEL_FFMPEG=tools bin/quorvel -q -v 1 a.y4m tools/ffmpeg > out 2> err
check "QUORVEL_FFMPEG=tools quorvel a.y4m tools/ffmpeg" 2 $? "is the same file as ffmpeg"
unchanged "the program" bin/quorvel program.orig
[ "$(cat tools/ffmpeg tools/ffprobe)" = "$(printf 'ffmpeg\nffprobe')" ] ||
  fail "ffmpeg's folder: a tool was replaced"
unchanged "the plug-in" p.so plugin.orig
unchanged "the plug-in" bin/libquorvel.so plugin.orig
unchanged "same file" a.y4m a.orig
unchanged "same file" m.y4m m.orig
unchanged "same file" s420.y4m s420.orig
[ ! -e x.png ] || fail "same file: x.png was made"
no_temps "same file"

# --- Standard output carries one thing: the stream or picture written there,
# the report then on standard error.
"$quorvel" compare -q --write-420 - m.y4m > s.y4m 2> err
check "compare --write-420 -" 0 $? "Recommended:"
"$quorvel" s.y4m s444.y4m 2> err
check "compare --write-420 - is a clean stream" 0 $? "quorvel: 3 frames in"
"$quorvel" compare -q --write-420 /dev/stdout m.y4m > s2.y4m 2> err
check "compare --write-420 /dev/stdout" 0 $? "Recommended:"
cmp -s s.y4m s2.y4m || fail "--write-420 /dev/stdout differs from --write-420 -"
"$quorvel" compare -q --json --png - m.y4m > p.png 2> err
check "compare --png -" 0 $? '"recommendation"'
[ "$(head -c 4 p.png | od -An -c | tr -d ' ')" = "211PNG" ] || fail "compare --png -: no PNG on standard output"
"$quorvel" compare -q --png /dev/null m.y4m > out 2> err
check "compare --png /dev/null" 0 $?
grep -qF "Recommended:" out || fail "compare --png /dev/null: the report left standard output"
# The same on the path that estimates from the 4:2:0 alone.
for png in - /dev/stdout; do
  for json in "" --json; do
    # shellcheck disable=SC2086
    "$quorvel" compare -q $json --png $png s420.y4m > p.png 2> err
    check "compare 4:2:0 $json --png $png" 0 $? "Recommended:"
    [ "$(head -c 4 p.png | od -An -c | tr -d ' ')" = "211PNG" ] ||
      fail "compare 4:2:0 $json --png $png: standard output does not start with the PNG"
    ! grep -qaF "Recommended:" p.png || fail "compare 4:2:0 $json --png $png: the report went into the PNG"
  done
done

# --- A failed run never replaces an earlier output with one that holds no
# complete frame; where there are complete frames, they are kept and named.
head -c $(($(head -n 1 a.y4m | wc -c) - 10)) a.y4m > cut-header.y4m
head -c $(($(head -n 1 a.y4m | wc -c) + 100)) a.y4m > cut-first.y4m
head -c $(($(head -n 1 a.y4m | wc -c) + 2 * frame420 + 100)) a.y4m > cut-third.y4m
head -n 1 a.y4m > header-only.y4m
printf 'YUV4MPEG2 W64 H48 C422\n' > c422.y4m
failed_runs=(
  "header-only.y4m|holds no frames; good.y4m was left as it was"
  "cut-header.y4m|the stream ends inside the header"
  "cut-first.y4m|frame 1 is truncated: the stream ends after 94 of its 4608 bytes; good.y4m was left as it was"
  "c422.y4m|is not supported"
  "m.y4m|the stream is 4:4:4"
  "missing.y4m|cannot open missing.y4m"
)
for c in "${failed_runs[@]}"; do
  "$quorvel" -q -v 0 "${c%%|*}" good.y4m 2> err
  check "quorvel ${c%%|*} over good.y4m" 1 $? "${c#*|}"
  unchanged "quorvel ${c%%|*}" good.y4m good.orig
  [ -e "${c%%|*}" ] && "$quorvel" -q -v 0 - new.y4m < "${c%%|*}" 2> err
  [ ! -e new.y4m ] || fail "quorvel - new.y4m < ${c%%|*}: made a file"
done
"$quorvel" -q -v 0 cut-first.y4m - > piped.y4m 2> err
[ ! -s piped.y4m ] || fail "cut-first.y4m: something was written to standard output"
"$quorvel" -q -v 0 cut-third.y4m good.y4m 2> err
check "quorvel cut-third.y4m" 1 $? "(the 2 complete frames before it were written to good.y4m)"
[ "$(stat -c %s good.y4m)" -eq "$(stream_bytes 64 48 2 "$header")" ] || fail "cut-third: not 2 frames"
cp good.orig good.y4m
# compare: the 4:2:0 stream keeps complete frames, the picture is not replaced.
head -c $(($(head -n 1 m.y4m | wc -c) + 100)) m.y4m > m-cut-first.y4m
head -c $(($(head -n 1 m.y4m | wc -c) + 2 * (6 + 64 * 48 * 3) + 50)) m.y4m > m-cut-third.y4m
echo "earlier picture" > old.png
cp old.png old.orig
echo "earlier stream" > old420.y4m
cp old420.y4m old420.orig
"$quorvel" compare -q --write-420 old420.y4m --png old.png m-cut-first.y4m > out 2> err
check "compare truncated first frame" 1 $? "old420.y4m was left as it was"
unchanged "compare truncated first frame" old420.y4m old420.orig
# A last frame cut short is left out: the complete frames are scored and written.
"$quorvel" compare -q --write-420 old420.y4m --png cut.png m-cut-third.y4m > out 2> err
check "compare truncated third frame" 0 $?
grep -qF "The last frame was incomplete and is left out: frame 3 is truncated" out ||
  fail "compare truncated third frame: the report does not say the last frame was left out"
grep -qF "m-cut-third.y4m, 64x48 8-bit, 2 frames" out || fail "compare truncated third frame: not 2 frames"
"$quorvel" old420.y4m o.y4m 2> err
check "compare truncated third frame: the 4:2:0 written" 0 $? "2 frames in"
"$quorvel" compare -q --png old.png --frame 3 m.y4m > out 2> err
check "compare --frame 3 of 3" 2 $? "--frame 3 is beyond the last frame of m.y4m"
[ ! -s out ] || fail "compare --frame 3: printed a report before refusing"
cat m.y4m | "$quorvel" compare -q --png old.png --frame 3 - > out 2> err
check "compare --frame 3 of 3 from a pipe" 1 "${PIPESTATUS[1]}" "old.png was left as it was"
"$quorvel" compare -q --png old.png --frame 3 s420.y4m > out 2> err
check "compare 4:2:0 --frame 3 of 3" 2 $? "--frame 3 is beyond the last frame of s420.y4m"
[ ! -s out ] || fail "compare 4:2:0 --frame 3: printed a report before refusing"
cat s420.y4m | "$quorvel" compare -q --png old.png --frame 3 - > out 2> err
check "compare 4:2:0 --frame 3 of 3 from a pipe" 1 "${PIPESTATUS[1]}" "old.png was left as it was"
chmod a-w old.png
for src in m.y4m s420.y4m; do
  for png in nodir/x.png old.png; do
    "$quorvel" compare -q --png $png $src > out 2> err
    check "compare --png $png $src" 1 $? "$png"
    [ ! -s out ] || fail "compare --png $png $src: printed a report before refusing"
  done
done
chmod u+w old.png
for frame in " 1" "+1" "1 " "0x1" ""; do
  "$quorvel" compare -q --png old.png --frame "$frame" m.y4m 2> err
  check "compare --frame \"$frame\"" 2 $? "--frame"
done
# An empty name (an unset variable's) is refused before anything is read,
# never taken for no source (compare's built-in clip) nor tried at the end.
empty_args=(
  '"" good.y4m'
  'big.y4m ""'
  'compare ""'
  'compare --original m.y4m ""'
  'compare m.y4m "" --json'
)
for args in "${empty_args[@]}"; do
  eval "\"\$quorvel\" $args -q" > out 2> err
  check "quorvel $args" 2 $? 'an empty argument ("") is not a file name'
  [ ! -s out ] || fail "quorvel $args: printed a report"
done
# "compare" after --lang is still the command; after any other option it
# would be the filter's input, and the source its output: refused.
cp a.y4m compare
compare_first=(
  "0|--lang en compare -q m.y4m|Recommended:"
  "0|--lang=ja compare -q m.y4m|quorvel compare: m.y4m"
  "2|-q compare m.y4m|compare is the command quorvel compare, whose name comes first"
  "2|-q compare --png x.png m.y4m|compare is the command quorvel compare, whose name comes first"
  "2|--plugin p.so compare|compare is the command quorvel compare, whose name comes first"
  "0|--help compare|usage: quorvel [options] INPUT OUTPUT"
)
for c in "${compare_first[@]}"; do
  IFS='|' read -r status args text <<< "$c"
  # shellcheck disable=SC2086
  "$quorvel" $args > err 2>&1
  check "quorvel $args" "$status" $? "$text"
done
rm compare
unchanged "compare after another option" m.y4m m.orig
unchanged "compare failures" old.png old.orig
unchanged "empty arguments" good.y4m good.orig
no_temps "failed runs"

# --- Full disks and file-size limits: the earlier file stays, no temporary
# file is left, the status is 1.
"$quorvel" -q -v 0 a.y4m /dev/full 2> err
check "quorvel to /dev/full" 1 $? "No space left on device"
"$quorvel" compare -q --write-420 /dev/full m.y4m > out 2> err
check "compare --write-420 /dev/full" 1 $? "No space left on device"
"$quorvel" compare -q --png /dev/full m.y4m > out 2> err
check "compare --png /dev/full" 1 $? "No space left on device"
# The 4:2:0 stream is in place before the picture fails: the message says so.
"$quorvel" compare -q --png /dev/full --write-420 new420.y4m m.y4m > out 2> err
check "compare --png /dev/full --write-420" 1 $? "(the 4:2:0 stream was written to new420.y4m)"
cmp -s new420.y4m s420.orig || fail "compare --png /dev/full --write-420: not the 4:2:0 stream"
rm -f new420.y4m
# The report on standard output, short (the table) and longer than the
# stream's buffer (the JSON), written at once.
for report in "" --json; do
  "$quorvel" compare -q $report m.y4m > /dev/full 2> err
  check "compare $report > /dev/full" 1 $? "cannot write the output: No space left on device"
done
# So is the usage text asked for.
for command in "" compare; do
  "$quorvel" $command --help > /dev/full 2> err
  check "quorvel $command --help > /dev/full" 1 $? "cannot write the output: No space left on device"
done
(ulimit -f 64; "$quorvel" -q -v 0 big.y4m good.y4m 2> err)
check "quorvel under ulimit -f" 1 $? "File too large"
unchanged "quorvel under ulimit -f" good.y4m good.orig
(ulimit -f 8; "$quorvel" compare -q --png old.png m.y4m > out 2> err)
check "compare --png under ulimit -f" 1 $? "File too large"
unchanged "compare --png under ulimit -f" old.png old.orig
no_temps "file-size limit"
# A small disk of its own, in a private mount namespace (root, or a user
# namespace, is needed).
mkdir small
cat > fill.sh << EOF
mount -t tmpfs -o size=8k tmpfs small 2> /dev/null || exit 99
echo "earlier stream" > small/good.y4m && echo "earlier picture" > small/old.png || exit 98
cp small/good.y4m good.before && cp small/old.png old.before || exit 98
"$quorvel" -q -v 0 a.y4m small/good.y4m 2> err.stream
echo \$? > status.stream
"$quorvel" compare -q --png small/old.png m.y4m > /dev/null 2> err.png
echo \$? > status.png
"$quorvel" compare -q --write-420 small/good.y4m m.y4m > /dev/null 2> err.420
echo \$? > status.420
cmp -s small/good.y4m good.before && cmp -s small/old.png old.before && echo intact > intact
ls -A small > listing
EOF
if unshare -m bash fill.sh 2> /dev/null || unshare -rm bash fill.sh 2> /dev/null; then
  for what in stream png; do
    cp "err.$what" err
    check "full disk ($what)" 1 "$(cat "status.$what")" "No space left on device"
  done
  cp err.420 err
  check "full disk (--write-420)" 1 "$(cat status.420)" "No space left on device"
  [ -e intact ] || fail "full disk: an earlier file was changed"
  [ "$(tr '\n' ' ' < listing)" = "good.y4m old.png " ] || fail "full disk: left $(cat listing)"
else
  skip "full disk on a small tmpfs: cannot mount one here (needs root or user namespaces)"
fi

# --- /dev/stdout is standard output: a file it is appended to keeps what it held.
echo "held before" > appended.y4m
"$quorvel" -q -v 0 a.y4m /dev/stdout >> appended.y4m 2> err
check "quorvel a.y4m /dev/stdout >> appended.y4m" 0 $?
[ "$(head -n 1 appended.y4m)" = "held before" ] && cmp -s <(tail -n +2 appended.y4m) good.orig ||
  fail "quorvel a.y4m /dev/stdout >> appended.y4m: not what it held, then the stream"
rm -f appended.y4m
# --- A replaced file keeps its mode, owner and links; a read-only one is
# not replaced; a long name still works.
cp good.orig private.y4m
chmod 600 private.y4m
"$quorvel" -q -v 0 a.y4m private.y4m 2> err
check "0600 output" 0 $?
[ "$(stat -c %a private.y4m)" = 600 ] || fail "0600 output came back $(stat -c %a private.y4m)"
cp good.orig readonly.y4m
chmod 444 readonly.y4m
"$quorvel" -q -v 0 a.y4m readonly.y4m 2> err
check "read-only output" 1 $? "readonly.y4m is read-only; it was not replaced"
unchanged "read-only output" readonly.y4m good.orig
# -v auto (the default) opens its output before it reads the input to choose.
for out in readonly.y4m nodir/o.y4m readonly.mkv; do
  cp good.orig readonly.mkv && chmod 444 readonly.mkv
  "$quorvel" a.y4m $out 2> err
  check "-v auto to $out" 1 $? "$out"
  ! grep -qF -- "-v auto chose" err || fail "-v auto to $out: the input was read before the output was opened"
done
unchanged "read-only output, -v auto" readonly.y4m good.orig
unchanged "read-only output, -v auto" readonly.mkv good.orig
if [ "$(id -u)" -eq 0 ] && id nobody > /dev/null 2>&1; then
  cp good.orig theirs.y4m
  chown nobody:"$(id -gn nobody)" theirs.y4m
  chmod 640 theirs.y4m
  "$quorvel" -q -v 0 a.y4m theirs.y4m 2> err
  check "another user's output" 0 $?
  [ "$(stat -c '%U %a' theirs.y4m)" = "nobody 640" ] || fail "another user's output: $(stat -c '%U %a' theirs.y4m)"
else
  skip "owner kept: needs root and a user nobody"
fi
ln -s sub/made.y4m dangling.y4m
"$quorvel" -q -v 0 a.y4m dangling.y4m 2> err
check "dangling symlink" 0 $?
[ -L dangling.y4m ] && [ -f sub/made.y4m ] || fail "dangling symlink: the link was replaced, not its target made"
# A link in a folder, its target named relative to that folder.
cp good.orig sub/target.y4m
ln -s target.y4m sub/link.y4m
"$quorvel" -q -v 0 -v 3 a.y4m sub/link.y4m 2> err
check "symlink to a file" 0 $?
[ -L sub/link.y4m ] && ! cmp -s sub/target.y4m good.orig || fail "symlink to a file: not written through"
[ ! -e target.y4m ] || fail "symlink to a file: its target was taken in the wrong folder"
long=$(printf 'n%.0s' $(seq 246)).y4m
"$quorvel" -q -v 0 a.y4m "$long" 2> err
check "250-character name" 0 $?
cmp -s "$long" good.orig || fail "250-character name: wrong output"
"$quorvel" -q -v 0 a.y4m no/such/folder.y4m 2> err
check "missing folder" 1 $? "cannot create no/such/folder.y4m"
no_temps "modes and links"

# --- Signals: the run ends, the earlier output stays, no temporary file.
# A writer that sends the header and a frame, then stalls until killed.
stalled_input() {
  rm -f fifo
  mkfifo fifo
  { head -c $(($(head -n 1 big.y4m | wc -c) + 6 + 320 * 240 * 3 / 2)) big.y4m; exec sleep 60; } > fifo &
  writers+=($!)
}
wait_for_temp() {
  for _ in $(seq 100); do
    [ -n "$(find "$dir" -maxdepth 1 -name '.*quorvel-*')" ] && return 0
    sleep 0.05
  done
  return 1
}
for sig in INT TERM HUP QUIT USR1 ALRM XCPU; do
  stalled_input
  env --default-signal=INT,QUIT "$quorvel" -q -v 0 fifo good.y4m 2> err &
  pid=$!
  wait_for_temp || fail "SIG$sig: the run did not start"
  kill -s "$sig" "$pid"
  wait "$pid" 2> /dev/null
  status=$?
  [ "$status" -eq $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig: status $status"
  kill "${writers[-1]}" 2> /dev/null
  unchanged "SIG$sig" good.y4m good.orig
  no_temps "SIG$sig"
done
# Under nohup, SIGHUP stays ignored and the run completes.
rm -f fifo
mkfifo fifo
{ head -c 2000 a.y4m; sleep 1; tail -c +2001 a.y4m; } > fifo &
nohup "$quorvel" -q -v 0 fifo hup.y4m > /dev/null 2> err &
pid=$!
wait_for_temp || fail "nohup: the run did not start"
kill -s HUP "$pid"
wait "$pid"
check "nohup and SIGHUP" 0 $?
cmp -s hup.y4m good.orig || fail "nohup and SIGHUP: the output is not complete"
no_temps "nohup"

# --- Short memory: a message and status 1, never an abort; nothing replaced.
if [ "$sanitized" = 1 ]; then
  skip "short memory: a sanitized build reserves its own address space"
else
  big444() { printf 'YUV4MPEG2 W8192 H8192 C444p16\nFRAME\n'; head -c $((8192 * 8192 * 6)) /dev/zero; }
  big420() { printf 'YUV4MPEG2 W8192 H8192 C420p16\nFRAME\n'; head -c $((8192 * 8192 * 3)) /dev/zero; }
  big444 | (ulimit -v 1500000; "$quorvel" compare -q --write-420 good.y4m - > out 2> err)
  check "compare 8192x8192 16-bit under ulimit -v 1.5 GB" 1 "${PIPESTATUS[1]}" "out of memory for a 8192x8192 frame"
  big444 | (ulimit -v 4000000; "$quorvel" compare -q --png old.png - > out 2> err)
  check "compare --png 8192x8192 16-bit under ulimit -v 4 GB" 1 "${PIPESTATUS[1]}" "out of memory"
  big420 | (ulimit -v 3000000; "$quorvel" compare -q - > out 2> err)
  check "compare 4:2:0 8192x8192 16-bit under ulimit -v 3 GB" 1 "${PIPESTATUS[1]}" "out of memory for a 8192x8192 frame"
  big420 | (ulimit -v 6000000; "$quorvel" compare -q --png old.png - > out 2> err)
  check "compare 4:2:0 --png 8192x8192 16-bit under ulimit -v 6 GB" 1 "${PIPESTATUS[1]}" "drawing the picture"
  big420 | (ulimit -v 500000; "$quorvel" -q -v 0 - good.y4m 2> err)
  check "quorvel 8192x8192 16-bit under ulimit -v 500 MB" 1 "${PIPESTATUS[1]}" "out of memory"
  big420 | (ulimit -v 3000000; "$quorvel" - good.y4m 2> err)
  check "quorvel -v auto 8192x8192 16-bit under ulimit -v 3 GB" 1 "${PIPESTATUS[1]}" "-v auto's choice takes"
  unchanged "short memory" good.y4m good.orig
  unchanged "short memory" old.png old.orig
  printf 'YUV4MPEG2 W8192 H8192 C420p16\n' | (ulimit -v 200000; "$quorvel" -q -v 0 - good.y4m 2> err)
  check "a header-only 8192x8192 stream costs no frame's memory" 1 "${PIPESTATUS[1]}" "holds no frames"
  no_temps "short memory"
fi

# --- The picture's thumbnail stays small however tall the source.
{ printf 'YUV4MPEG2 W1 H65536 C444\nFRAME\n'; head -c $((65536 * 3)) /dev/zero | tr '\0' '\200'; } > tall.y4m
"$quorvel" compare -q --png tall.png tall.y4m > out 2> err
check "1x65536 source" 0 $?
read -r h1 h2 h3 h4 < <(od -An -tu1 -j20 -N4 tall.png)
height=$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))
[ "$height" -le 1200 ] || fail "1x65536 source: the picture is $height rows tall"

finish "file safety ($skipped skipped)"
