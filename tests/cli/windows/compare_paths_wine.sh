#!/usr/bin/env bash
# quorvel compare in quorvel.exe, under wine as Windows users run it, reads a
# stream as the Linux build does: the cases of compare/stream_paths.sh (a file
# and a pipe give the same table, a cut last frame, a longer original, a bare
# C420); the same table as the Linux build's; a picture of a 4:2:0 stream on
# standard output with the report on standard error; --original, by another
# name, never an output.
#   compare_paths_wine.sh QUORVEL_EXE MAKE_TEST_CLIP_EXE LINUX_BUILD EMULATOR...
set -uo pipefail
exe=$1
clip_exe=$2
linux=$3
shift 3
emulator=("$@")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wine_programs.sh
source "$here/wine_programs.sh"
mkdir "$dir/files"
cd "$dir/files" || exit 1
wrap "$exe" "$dir/quorvel"
wrap "$clip_exe" "$dir/make_test_clip"
q=$dir/quorvel
start_wine_server

bash "$here/../compare/stream_paths.sh" "$q" "$dir/make_test_clip" || fail "stream_paths.sh"

"$dir/make_test_clip" --size 64x48 --frames 100 --444 m.y4m || fail "make_test_clip.exe"
"$q" compare -q --write-420 s.y4m m.y4m > /dev/null || fail "compare --write-420"
cp s.y4m s.orig
cp m.y4m m.orig

# The same table as the Linux build's, from a file and from a pipe (100 frames:
# a guess of the length once took 17 frames on Linux, 25 on Windows).
if [ -x "$linux/quorvel" ]; then
  "$linux/quorvel" compare -q --json s.y4m > linux.json || fail "the Linux build"
  "$q" compare -q --json s.y4m > file.json || fail "compare s.y4m"
  cat s.y4m | "$q" compare -q --json - | grep -v '"source"' > pipe.json || fail "compare -"
  cmp -s linux.json file.json || fail "a file: the table differs from the Linux build's"
  cmp -s <(grep -v '"source"' linux.json) pipe.json ||
    fail "a pipe: the table differs from the Linux build's"
else
  echo "skipped: no Linux build in $linux to compare tables with"
fi

# A picture of a 4:2:0 stream to standard output: the report goes to
# standard error.
for json in "" --json; do
  # shellcheck disable=SC2086
  "$q" compare -q $json --png - s.y4m > p.png 2> err
  [ $? -eq 0 ] || fail "compare $json --png -: $(cat err)"
  [ "$(head -c 4 p.png | od -An -c | tr -d ' ')" = "211PNG" ] ||
    fail "compare $json --png -: standard output does not start with the PNG"
  grep -qF "Recommended:" err || fail "compare $json --png -: no report on standard error"
done

# --frame past a file's end: refused before the run, as on Linux.
"$q" compare -q --png p2.png --frame 100 s.y4m > out 2> err
expect_status "--frame 100 of 100" 2 $? err
expect_message "--frame 100 of 100" err "--frame 100 is beyond the last frame of s.y4m"
[ ! -e p2.png ] && [ ! -s out ] || fail "--frame 100 of 100: ran before refusing"

# --original is never an output, by any name Windows gives it; refused
# before anything is read.
for png in M.Y4M '.\m.y4m' 'm.y4m.' "$(winpath "$PWD")\\m.y4m"; do
  "$q" compare -q --original m.y4m --png "$png" s.y4m > out 2> err
  expect_status "--original m.y4m --png $png" 2 $? err
  expect_message "--original m.y4m --png $png" err "is the same file as --original"
  [ ! -s out ] || fail "--original m.y4m --png $png: printed a report"
done
cmp -s m.y4m m.orig || fail "--original was changed"
cmp -s s.y4m s.orig || fail "the source was changed"

finish "compare paths under wine"
