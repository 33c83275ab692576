#!/usr/bin/env bash
# The built quorvel program through pipes and files, as users run it:
#   end_to_end.sh QUORVEL MAKE_TEST_CLIP
set -uo pipefail
quorvel=$1
make_clip=$2
# shellcheck source=checks.sh
source "$(dirname "$0")/checks.sh"

"$make_clip" --size 64x48 --frames 5 "$dir/clip.y4m" || fail "make_test_clip"
"$make_clip" --size 64x48 --frames 3 --bits 10 --interlace t "$dir/clip10.y4m" || fail "make_test_clip 10-bit"

# Pipe in, pipe out: the same bytes as file to file.
"$quorvel" -q -v 3 -H - - < "$dir/clip.y4m" | cat > "$dir/piped.y4m"
expect_status "pipe" 0 "${PIPESTATUS[0]}"
"$quorvel" -q -v 3 -H "$dir/clip.y4m" "$dir/filed.y4m"
expect_status "file" 0 $?
cmp -s "$dir/piped.y4m" "$dir/filed.y4m" || fail "piped and file output differ"
header=$(head -n 1 "$dir/piped.y4m")
[ "$header" = "YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C444" ] || fail "output header: $header"
[ "$(stat -c %s "$dir/piped.y4m")" -eq "$(stream_bytes 64 48 5 "$header")" ] || fail "output size"

# 10-bit interlaced through a pipe from the generator.
"$make_clip" --size 64x48 --frames 3 --bits 10 --interlace t - | "$quorvel" -q -v 1 - - > "$dir/out10.y4m"
expect_status "10-bit pipe" 0 $?
[ "$(head -n 1 "$dir/out10.y4m")" = "YUV4MPEG2 W64 H48 F25:1 It A1:1 C444p10" ] || fail "10-bit header"

# The summary line, and quiet.
"$quorvel" -v 0 "$dir/clip.y4m" "$dir/o.y4m" 2> "$dir/err"
expect_message "summary" "$dir/err" "quorvel: 5 frames in"
expect_message "summary" "$dir/err" "64x48 4:2:0 8-bit progressive, vertical 0, horizontal off"
"$quorvel" -q "$dir/clip.y4m" "$dir/o.y4m" 2> "$dir/err"
[ ! -s "$dir/err" ] || fail "-q printed: $(cat "$dir/err")"

# A reader that goes away: a clean error, no signal, no hang (the output is
# larger than the pipe and the write buffer together).
"$make_clip" --size 320x240 --frames 20 "$dir/big.y4m" || fail "make_test_clip big"
"$quorvel" -q "$dir/big.y4m" - 2> "$dir/err" | head -c 100 > /dev/null
status=${PIPESTATUS[0]}
expect_status "closed pipe" 1 "$status"
expect_message "closed pipe" "$dir/err" "the output was closed before the end (broken pipe)"

# A truncated stream through a pipe: the complete frames are kept.
frame=$((6 + 64 * 48 * 3 / 2))
in_header=$(head -n 1 "$dir/clip.y4m")
head -c $(( ${#in_header} + 1 + 3 * frame + 100 )) "$dir/clip.y4m" |
  "$quorvel" -q - "$dir/cut.y4m" 2> "$dir/err"
expect_status "truncated" 1 "${PIPESTATUS[1]}"
expect_message "truncated" "$dir/err" "frame 4 is truncated: the stream ends after 94 of its 4608 bytes"
expect_message "truncated" "$dir/err" "the 3 complete frames before it were written"
[ "$(stat -c %s "$dir/cut.y4m")" -eq "$(stream_bytes 64 48 3 "$header")" ] || fail "truncated output size"

# Hostile input through a pipe: a message and status 1, never a crash.
printf 'YUV4MPEG2 W-5 H10\nFRAME\n' | "$quorvel" -q - - > /dev/null 2> "$dir/err"
expect_status "negative width" 1 "${PIPESTATUS[1]}"
expect_message "negative width" "$dir/err" "quorvel: standard input: width -5 is not positive"
head -c 5000 /dev/urandom | "$quorvel" -q - - > /dev/null 2> "$dir/err"
expect_status "noise" 1 "${PIPESTATUS[1]}"
expect_message "noise" "$dir/err" "not a YUV4MPEG2 stream"

# A failed run leaves neither a half-written output nor a temporary file.
echo "old" > "$dir/keep.y4m"
printf 'YUV4MPEG2 W4 H4 C422\n' | "$quorvel" -q - "$dir/keep.y4m" 2> "$dir/err"
expect_status "4:2:2" 1 $?
expect_message "4:2:2" "$dir/err" "is not supported; supported: C420jpeg"
[ "$(cat "$dir/keep.y4m")" = "old" ] || fail "the old output was replaced"
no_temps "4:2:2"

# Usage errors.
"$quorvel" -v 9 a b 2> "$dir/err"
expect_status "usage" 2 $?
expect_message "usage" "$dir/err" "Try 'quorvel --help'."
"$quorvel" --help | grep -q "usage: quorvel" || fail "--help"

finish "end-to-end"
