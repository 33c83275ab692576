#!/usr/bin/env bash
# How quorvel.exe starts ffprobe and ffmpeg, under wine with a stand-in for
# both: each word reaches the program whole (spaces, quotes, backslashes
# before a quote, a trailing backslash, Japanese), the file named as a file:
# URL; the folder from --ffmpeg or QUORVEL_FFMPEG; a program that is not
# there: the message, exit 1.
#   spawn_wine.sh QUORVEL_EXE STAND_IN_EXE EMULATOR...
set -uo pipefail
exe=$1
stand_in=$2
shift 2
emulator=("$@")
# shellcheck source=wine_programs.sh
source "$(dirname "$0")/wine_programs.sh"
export LC_ALL=C.UTF-8
q() { "${emulator[@]}" "$exe" "$@"; }
start_wine_server

mkdir "$dir/tools" "$dir/clips"
cp "$stand_in" "$dir/tools/ffprobe.exe"
cp "$stand_in" "$dir/tools/ffmpeg.exe"
tools=$(winpath "$dir/tools")
export QUORVEL_STAND_IN_LOG
# (Windows names hold no quotes; media_test.cpp has the quoting of those.)
for name in 'plain.mts' 'two  spaces.mts' '日本語の動画.mts' '-i' 'http:x' '%PATH%.mts' \
  "$(winpath "$dir/clips")\\with space.mts"; do
  printf 'not a YUV4MPEG2 stream' > "$dir/clips/${name##*\\}"
  QUORVEL_STAND_IN_LOG=$(winpath "$dir/log")
  rm -f "$dir/log"
  (cd "$dir/clips" && q -q -v 0 --ffmpeg "$tools" -- "$name" "$dir/out.y4m")
  expect_status "$name" 0 $?
  # The file's URL, a word of its own for ffprobe and for ffmpeg.
  [ "$(grep -cxF -- "file:$name" "$dir/log")" -eq 2 ] || fail "$name: $(cat "$dir/log")"
  [ "$(grep -c FRAME "$dir/out.y4m")" -eq 2 ] || fail "$name: not the stand-in's frames"
done
# A container: --encode's words whole (quotes, backslashes before a quote
# and at the end, Japanese), the stand-in's file renamed into place, no
# temporary file left.
mkdir "$dir/out put"
QUORVEL_STAND_IN_LOG=$(winpath "$dir/log")
rm -f "$dir/log"
q -q -v 0 --ffmpeg "$tools" --encode '-metadata "title=say \"hi\" 日本" -metadata:s:v "a\\\"b" -tag:v "end\\"' \
  "$dir/clips/plain.mts" "$(winpath "$dir/out put")\\出力.mkv"
expect_status "container" 0 $?
for word in 'title=say "hi" 日本' 'a\"b' 'end\'; do
  grep -qxF -- "$word" "$dir/log" || fail "container: --encode word <$word> not whole: $(cat "$dir/log")"
done
# (the stream ffmpeg was given: the one written to a .y4m of the same input)
[ "$(cat "$dir/out put/出力.mkv" 2> /dev/null)" = "encoded $(stat -c %s "$dir/out.y4m") bytes" ] ||
  fail "container: $(cat "$dir/out put/出力.mkv")"
no_temps "container"
# The folder from the environment; none there: the message.
QUORVEL_FFMPEG=$tools q -q -v 0 "$dir/clips/plain.mts" "$dir/out.y4m" || fail "QUORVEL_FFMPEG"
q -q --ffmpeg 'C:\nowhere' "$dir/clips/plain.mts" "$dir/out.y4m" 2> "$dir/err"
expect_status "missing ffprobe" 1 $? "$dir/err"
expect_message "missing ffprobe" "$dir/err" 'ffprobe was not found in C:\nowhere'

finish "spawning under wine"
