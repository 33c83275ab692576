#!/usr/bin/env bash
# quorvel compare reads a stream the same way however it arrives: the same
# table from a file or a pipe, whatever its FRAME lines carry; a last frame cut
# short left out and said; a longer original used for the stream's frames; a
# bare C420 tag sited as C420jpeg; nothing on standard error under -q.
#   stream_paths.sh QUORVEL MAKE_TEST_CLIP
set -uo pipefail
quorvel=$1
make_clip=$2
# shellcheck source=../checks.sh
source "$(dirname "$0")/../checks.sh"
cd "$dir" || exit 1

# The JSON without the line naming the source, which differs by design.
table() { grep -v '"source"' "$1"; }

"$make_clip" --size 64x48 --frames 100 --444 s444.y4m || fail "make_test_clip"
"$quorvel" compare -q --write-420 s.y4m s444.y4m > /dev/null || fail "compare --write-420"

# --- A file, a pipe, and a file whose FRAME lines carry long parameters.
long=$(printf 'X%.0s' {1..200})
perl -pe "s/^FRAME\$/FRAME Xparameter$long/" s.y4m > long.y4m
"$quorvel" compare -q --json s.y4m > file.json || fail "compare s.y4m"
cat s.y4m | "$quorvel" compare -q --json - > pipe.json || fail "compare - < s.y4m"
"$quorvel" compare -q --json long.y4m > long.json || fail "compare long.y4m"
grep -qF '"framesScored": 25,' file.json || fail "100 frames, 16 wanted: not every fourth frame scored"
cmp -s <(table file.json) <(table pipe.json) || fail "a file and a pipe give different tables"
cmp -s <(table file.json) <(table long.json) || fail "long FRAME parameters change the table"
head -c 2000 long.y4m | grep -qF "FRAME Xparameter" || fail "long.y4m: the FRAME lines were not lengthened"

# --- A last frame cut short: the complete frames are scored, and it is said.
header=$(head -n 1 s.y4m | wc -c)
frame=$((6 + 64 * 48 * 3 / 2))
head -c $((header + 99 * frame + 100)) s.y4m > cut.y4m
"$quorvel" compare -q --json cut.y4m > cut.json 2> err
expect_status "a cut last frame" 0 $? err
grep -qF '"frames": 99,' cut.json || fail "a cut last frame: not 99 frames"
grep -qF '"lastFrameIncomplete": "frame 100 is truncated' cut.json ||
  fail "a cut last frame: the JSON does not say so"
"$quorvel" compare -q cut.y4m > cut.txt
grep -qF "The last frame was incomplete and is left out: frame 100 is truncated" cut.txt ||
  fail "a cut last frame: the table does not say so"
head -c $((header + 50 * frame + 3)) s.y4m > cut-line.y4m
"$quorvel" compare -q cut-line.y4m > cut-line.txt 2> err || fail "a cut FRAME line: $(cat err)"
grep -qF "frame 51's FRAME line" cut-line.txt || fail "a cut FRAME line: not said"

# --- A longer original: used for the stream's frames, and said.
head -c $((header + 50 * frame)) s.y4m > half.y4m
"$quorvel" compare -q --json --original s444.y4m half.y4m > half.json 2> err ||
  fail "a longer original: $(cat err)"
grep -qF '"originalLonger": true,' half.json || fail "a longer original: the JSON does not say so"
"$quorvel" compare -q --json --original s444.y4m s.y4m > whole.json || fail "--original"
! grep -qF '"originalLonger"' whole.json || fail "an original as long as the stream is called longer"

# --- A bare C420 is C420jpeg, not MPEG-2.
retag() { sed "1s/C420mpeg2/$1/" s.y4m > "$2"; }
retag C420 bare.y4m
retag C420jpeg jpeg.y4m
for f in bare jpeg mpeg2; do
  [ -e $f.y4m ] || cp s.y4m mpeg2.y4m
  "$quorvel" compare -q --json $f.y4m | grep -v '"source"\|"siting"' > $f.rows
done
head -n 1 bare.y4m | grep -qF " C420 " || head -n 1 bare.y4m | grep -qE " C420$" || fail "bare.y4m: no bare C420 tag"
cmp -s bare.rows jpeg.rows || fail "a bare C420 is not scored as C420jpeg"
! cmp -s jpeg.rows mpeg2.rows || fail "C420jpeg and C420mpeg2 score alike: the bare C420 case shows nothing"

# --- Quiet means quiet: a moving clip woven from fields, whose frames read
# interlaced one by one and so go through every stage of the estimate,
# writes its advice and nothing on standard error.
"$make_clip" --size 96x64 --frames 30 --interlace t --444 i444.y4m || fail "make_test_clip"
"$quorvel" compare -q --write-420 i.y4m i444.y4m > /dev/null || fail "compare --write-420 (interlaced)"
"$quorvel" compare -q i.y4m > i.txt 2> err
expect_status "compare -q on a moving interlaced clip" 0 $? err
[ -s err ] && fail "compare -q wrote on standard error: $(head -c 200 err)"
grep -q "^Recommended: " i.txt || fail "compare -q on a moving interlaced clip: no advice"

finish "stream paths"
