#!/usr/bin/env bash
# quorvel.exe never destroys a user's file, under wine as Windows users run it.
# An output that is an input or another output, under any name Windows gives
# it (case, ".\", '/' for '\', a full or "\\?\" path, a second drive letter for
# the folder, an 8.3 short name, trailing dots and spaces, a hard link,
# standard input or output redirected to it), is refused before anything is
# read: status 2, both named. An output that names the file standard output
# is redirected to is written as "-" is (appended to after ">>"). A read-only
# output is not replaced, whatever kind of output it is: status 1. A replaced
# file keeps its attributes. After every refusal, every file in the folder is
# as it was: contents, modes, and no file more or less.
#   file_safety_wine.sh QUORVEL_EXE MAKE_TEST_CLIP_EXE EMULATOR...
set -uo pipefail
exe=$1
clip_exe=$2
shift 2
emulator=("$@")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wine_programs.sh
source "$here/wine_programs.sh"
files=$dir/files
drive=""
at_exit '[ -z "$drive" ] || rm -f "$drive"'
mkdir "$files"
cd "$files" || exit 1
wrap "$exe" "$dir/quorvel"
wrap "$clip_exe" "$dir/make_test_clip"
wrap cmd "$dir/cmd"
wrap attrib "$dir/attrib"
q=$dir/quorvel
start_wine_server

# Every file under the folder: name, mode (wine's read-only attribute is the
# write permission), size and checksum.
snapshot() {
  find . -printf '%p %m %s\n' | sort
  find . -type f -exec md5sum {} + | sort -k 2
}
begin_case() {
  snapshot > "$dir/before"
}
# end_case NAME EXPECTED_STATUS STATUS MESSAGE
end_case() {
  expect_status "$1" "$2" "$3" "$dir/err"
  expect_message "$1" "$dir/err" "$4"
  unchanged_since_begin "$1"
}
unchanged_since_begin() {
  snapshot > "$dir/after"
  cmp -s "$dir/before" "$dir/after" ||
    fail "$1: the files changed: $(diff "$dir/before" "$dir/after" | head -6 | tr '\n' ' ')"
}
# refused STATUS MESSAGE ARGS...: quorvel.exe ARGS stops with STATUS and
# MESSAGE, printing nothing on standard output and changing no file.
refused() {
  local status=$1 message=$2
  shift 2
  begin_case
  "$q" "$@" > "$dir/out" 2> "$dir/err"
  end_case "quorvel.exe $*" "$status" $? "$message"
  [ ! -s "$dir/out" ] || fail "quorvel.exe $*: printed $(head -c 100 "$dir/out")"
}
# The 8.3 short name wine gives NAME in the current folder, from `dir /x`.
short_name() {
  "$dir/cmd" /c dir /x | tr -d '\r' | awk -v long="$1" '
    substr($0, length($0) - length(long)) == " " long {
      n = split(substr($0, 1, length($0) - length(long) - 1), f, " ")
      print f[n]
    }'
}

"$dir/make_test_clip" --size 32x16 --frames 2 a.y4m || fail "make_test_clip"
"$dir/make_test_clip" --size 32x16 --frames 2 --444 m.y4m || fail "make_test_clip 4:4:4"
mkdir sub "long folder name"
cp a.y4m sub/b.y4m
cp a.y4m "long folder name/long clip name.y4m"
ln a.y4m a-hard.y4m
# The 8.3 names (asked before the folder has a drive letter of its own, which
# wine's cmd cannot list).
short_folder=$(short_name "long folder name")
short_clip=$(cd "long folder name" && short_name "long clip name.y4m")
[ -n "$short_folder" ] && [ -n "$short_clip" ] ||
  fail "no 8.3 names from dir /x: \"$short_folder\" \"$short_clip\""
short="$short_folder\\$short_clip"
# The folder as Windows names it on drive Z: (/), and on a second drive letter
# of its own, added to the wine prefix's drives for the run.
zdir=$(winpath "$files")
prefix=${WINEPREFIX:-$HOME/.wine}
for e in "${emulator[@]}"; do
  case $e in WINEPREFIX=*) prefix=${e#WINEPREFIX=} ;; esac
done
for letter in q r s t u v w x y; do
  if [ ! -e "$prefix/dosdevices/$letter:" ] && ln -s "$files" "$prefix/dosdevices/$letter:"; then
    drive=$prefix/dosdevices/$letter:
    break
  fi
done
[ -n "$drive" ] || fail "no free drive letter in $prefix/dosdevices"
second="${letter^^}:"

# --- An output that is the input: one file however it is named.
same="is the same file as the input"
refused 2 "the output A.Y4M $same a.y4m" -q a.y4m A.Y4M
refused 2 "the output .\\a.y4m $same a.y4m" -q a.y4m '.\a.y4m'
refused 2 "the output sub\\b.y4m $same sub/b.y4m" -q sub/b.y4m 'sub\b.y4m'
refused 2 "the output a.y4m $same $zdir\\a.y4m" -q "$zdir\\a.y4m" a.y4m
refused 2 "the output $second\\A.y4m $same a.y4m" -q a.y4m "$second\\A.y4m"
refused 2 "the output \\\\?\\$zdir\\a.y4m $same a.y4m" -q a.y4m "\\\\?\\$zdir\\a.y4m"
refused 2 "the output \\??\\$zdir\\a.y4m $same a.y4m" -q a.y4m "\\??\\$zdir\\a.y4m"
refused 2 "the output a.y4m. $same a.y4m" -q a.y4m a.y4m.
refused 2 "the output a.y4m  $same a.y4m" -q a.y4m 'a.y4m '
refused 2 "the output a.y4m . $same a.y4m" -q a.y4m 'a.y4m .'
refused 2 "the output a-hard.y4m $same a.y4m" -q a.y4m a-hard.y4m
refused 2 "the output long folder name\\long clip name.y4m $same $short" \
  -q "$short" "long folder name\\long clip name.y4m"
refused 2 "the output $short $same long folder name/long clip name.y4m" \
  -q "long folder name/long clip name.y4m" "$short"
refused 2 "--write-420 M.Y4M is the same file as the source m.y4m" compare -q --write-420 M.Y4M m.y4m
refused 2 "--png $second\\m.y4m is the same file as the source m.y4m" \
  compare -q --png "$second\\m.y4m" m.y4m

# Standard input and output are the files they are redirected to.
begin_case
"$q" -q - a.y4m < a.y4m > "$dir/out" 2> "$dir/err"
end_case "quorvel.exe - a.y4m < a.y4m" 2 $? "the output a.y4m $same (standard input)"
begin_case
"$q" -q - "$second\\a.y4m" < a.y4m 2> "$dir/err"
end_case "quorvel.exe - $second\\a.y4m < a.y4m" 2 $? "the output $second\\a.y4m $same (standard input)"
begin_case
"$q" -q a.y4m - >> a.y4m 2> "$dir/err"
end_case "quorvel.exe a.y4m - >> a.y4m" 2 $? "the output (standard output) $same a.y4m"
begin_case
"$q" compare -q --write-420 - m.y4m >> m.y4m 2> "$dir/err"
end_case "compare --write-420 - >> m.y4m" 2 $? \
  "--write-420 (standard output) is the same file as the source m.y4m"
begin_case
"$q" compare -q m.y4m >> m.y4m 2> "$dir/err"
end_case "compare m.y4m >> m.y4m" 2 $? "the report (standard output) is the same file as the source m.y4m"

# Another name of the file standard output is redirected to is written as "-"
# is: appended to after ">>", emptied by cmd's ">", never replaced by a
# rename.
"$q" -q -v 0 a.y4m - > "$dir/filtered.y4m" 2> "$dir/err" || fail "a.y4m -: $(cat "$dir/err")"
"$q" compare -q --write-420 - m.y4m > "$dir/420.y4m" 2> "$dir/err" ||
  fail "compare --write-420 -: $(cat "$dir/err")"
# as_standard_output STATUS NAME FILE EARLIER EXPECTED: the run NAME, which
# ended with STATUS, succeeded, and FILE holds EARLIER then EXPECTED.
as_standard_output() {
  expect_status "$2" 0 "$1" "$dir/err"
  cat "$4" "$5" | cmp -s - "$3" || fail "$2: $3 is not its earlier text then what \"-\" gets"
  no_temps "$2"
  rm -f "$3"
}
echo earlier > "$dir/earlier"
: > "$dir/empty"
cp "$dir/earlier" keep.y4m
"$q" -q -v 0 a.y4m KEEP.Y4M >> keep.y4m 2> "$dir/err"
as_standard_output $? "quorvel.exe a.y4m KEEP.Y4M >> keep.y4m" keep.y4m "$dir/earlier" "$dir/filtered.y4m"
cp "$dir/earlier" log.y4m
"$q" compare -q --write-420 'sub\..\LOG.Y4M' m.y4m >> log.y4m 2> "$dir/err"
as_standard_output $? "compare --write-420 sub\\..\\LOG.Y4M >> log.y4m" log.y4m "$dir/earlier" "$dir/420.y4m"
cp "$dir/earlier" o.y4m
"$dir/cmd" /c "$(winpath "$exe") -q -v 0 a.y4m O.Y4M > o.y4m" 2> "$dir/err"
as_standard_output $? "cmd /c quorvel.exe a.y4m O.Y4M > o.y4m" o.y4m "$dir/empty" "$dir/filtered.y4m"

# --- Two outputs that are one file, whether it exists or is still to be made.
two="are the same file"
refused 2 "--write-420 x.png and --png X.PNG $two" compare -q --png X.PNG --write-420 x.png m.y4m
refused 2 "--write-420 sub\\x.png and --png sub/x.png $two" \
  compare -q --png sub/x.png --write-420 'sub\x.png' m.y4m
refused 2 "--write-420 x.png. and --png x.png $two" compare -q --png x.png --write-420 x.png. m.y4m
refused 2 "--write-420 \\\\?\\$zdir\\X.png and --png x.png $two" \
  compare -q --png x.png --write-420 "\\\\?\\$zdir\\X.png" m.y4m
refused 2 "--write-420 \\??\\$zdir\\X.png and --png x.png $two" \
  compare -q --png x.png --write-420 "\\??\\$zdir\\X.png" m.y4m
refused 2 "--write-420 $second\\new.y4m and --png new.y4m $two" \
  compare -q --png new.y4m --write-420 "$second\\new.y4m" m.y4m
refused 2 "--write-420 long folder name\\NEW.png and --png $short_folder\\new.png $two" \
  compare -q --png "$short_folder\\new.png" --write-420 "long folder name\\NEW.png" m.y4m
refused 2 "--write-420 sub\\b.y4m and --png SUB/B.Y4M $two" \
  compare -q --png SUB/B.Y4M --write-420 'sub\b.y4m' m.y4m
refused 2 "--write-420 (standard output) and --png (standard output) $two" \
  compare -q --png - --write-420 - m.y4m

# Consoles, pipes and the NUL device are never a file: these run.
"$q" -q - NUL < a.y4m 2> "$dir/err" || fail "quorvel.exe - NUL < a.y4m: $(cat "$dir/err")"
"$q" compare -q --png NUL --write-420 NUL m.y4m > /dev/null 2> "$dir/err" ||
  fail "compare --png NUL --write-420 NUL: $(cat "$dir/err")"
cat a.y4m | "$q" -q - - | cat > "$dir/piped.y4m"
[ -s "$dir/piped.y4m" ] || fail "quorvel.exe - - between pipes wrote nothing"
# A device's name, as Linux's /dev/tty or /dev/lp0, is the device: written
# directly, or where it cannot be opened (no console, no printer here)
# refused before the run; never written aside and renamed onto.
for device in CON 'CONOUT$' PRN LPT1 AUX; do
  begin_case
  "$q" -q -v 0 a.y4m "$device" < /dev/null > "$dir/out" 2> "$dir/err"
  status=$?
  [ "$status" -eq 0 ] || expect_status "quorvel.exe a.y4m $device" 1 "$status" "$dir/err"
  [ "$status" -eq 0 ] || expect_message "quorvel.exe a.y4m $device" "$dir/err" "cannot open $device for writing"
  unchanged_since_begin "quorvel.exe a.y4m $device"
done
# On a console (wine makes one on a terminal), CON is written.
if command -v script > /dev/null; then
  script -qec "$(printf '%q ' "$q" -q -v 0 a.y4m CON)" /dev/null > "$dir/console" 2>&1
  expect_status "quorvel.exe a.y4m CON on a console" 0 $? "$dir/console"
  expect_message "quorvel.exe a.y4m CON on a console" "$dir/console" "YUV4MPEG2 W32 H16"
else
  fail "script (bsdutils) is needed to give the program a console"
fi

# --- A read-only output is not replaced, whatever kind of output it is: the
# read-only attribute, or no permission to write.
cp a.y4m readonly.y4m
"$dir/attrib" +r readonly.y4m
cp a.y4m nowrite.y4m
chmod a-w nowrite.y4m
for out in readonly.y4m nowrite.y4m; do
  ro="$out is read-only; it was not replaced"
  refused 1 "$ro" -q a.y4m "$out"
  refused 1 "$ro" compare -q --png "$out" m.y4m
  refused 1 "$ro" compare -q --write-420 "$out" m.y4m
  refused 1 "$ro" compare -q --png new.png --write-420 "$out" m.y4m
  refused 1 "$ro" compare -q --write-clip "$out"
done

# --- A replaced file keeps its attributes (wine keeps them beside the file).
attributes() {
  "$dir/attrib" "$1" | tr -d '\r' | awk '{ $NF = ""; gsub(" ", ""); print }'
}
cp a.y4m hidden.y4m
cp a.y4m plain.y4m
"$dir/attrib" +h hidden.y4m
for f in hidden.y4m plain.y4m; do
  before=$(attributes "$f")
  "$q" -q -v 3 a.y4m "$f" 2> "$dir/err" || fail "replacing $f: $(cat "$dir/err")"
  cmp -s a.y4m "$f" && fail "replacing $f: not replaced"
  [ "$(attributes "$f")" = "$before" ] || fail "replacing $f: attributes $before became $(attributes "$f")"
done
[ "$(attributes hidden.y4m)" = AH ] || fail "the hidden file is not hidden: $(attributes hidden.y4m)"

finish "Windows file safety"
