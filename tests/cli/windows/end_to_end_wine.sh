#!/usr/bin/env bash
# quorvel.exe under wine, as Windows users run it: the command-line suite's
# end-to-end cases, then what only Windows can get wrong (binary standard
# streams, wide-character file names, the program's own folder, a killed run's
# temporary file), and the same runs as the Linux build compared byte for byte
# when that build is there.
#   end_to_end_wine.sh QUORVEL_EXE MAKE_TEST_CLIP_EXE LINUX_BUILD_DIR EMULATOR...
set -uo pipefail
exe=$1
clip_exe=$2
linux=$3
shift 3
emulator=("$@")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wine_programs.sh
source "$here/wine_programs.sh"
wrap "$exe" "$dir/quorvel"
wrap "$clip_exe" "$dir/make_test_clip"
q=$dir/quorvel
mk=$dir/make_test_clip
start_wine_server

# The suite the Linux build runs, against quorvel.exe.
bash "$here/../end_to_end.sh" "$q" "$mk" || fail "the shared end-to-end cases"

# Samples that text mode would change: LF, CR LF and Ctrl-Z (end of file for
# the C runtime in text mode). Through pipes, the same bytes as file to file.
{
  printf 'YUV4MPEG2 W16 H8 F25:1 Ip A1:1 C420jpeg\n'
  for f in 1 2; do
    printf 'FRAME\n'
    for i in $(seq 48); do printf '\n\r\n\032'; done
  done
} > "$dir/crlf.y4m"
"$q" -q -v 3 -H - - < "$dir/crlf.y4m" | cat > "$dir/crlf_piped.y4m"
expect_status "binary pipe" 0 "${PIPESTATUS[0]}"
"$q" -q -v 3 -H "$dir/crlf.y4m" "$dir/crlf_filed.y4m"
cmp -s "$dir/crlf_piped.y4m" "$dir/crlf_filed.y4m" || fail "standard input or output translated bytes"
[ "$(stat -c %s "$dir/crlf_filed.y4m")" -eq $((36 + 2 * (6 + 16 * 8 * 3))) ] ||
  fail "binary output size: $(stat -c %s "$dir/crlf_filed.y4m")"

# File names in Japanese, with a space, for input and output; a message naming one.
"$mk" --size 32x16 --frames 2 "$dir/clip.y4m" || fail "make_test_clip"
cp "$dir/clip.y4m" "$dir/素材 1.y4m"
"$q" -q -v 2 "$dir/素材 1.y4m" "$dir/結果.y4m"
expect_status "Japanese names" 0 $?
"$q" -q -v 2 "$dir/clip.y4m" "$dir/ascii.y4m"
cmp -s "$dir/結果.y4m" "$dir/ascii.y4m" || fail "output through Japanese names differs"
"$q" -q "$dir/無い.y4m" "$dir/o.y4m" 2> "$dir/err"
expect_status "missing Japanese input" 1 $?
expect_message "missing Japanese input" "$dir/err" "cannot open $dir/無い.y4m: No such file or directory"

# The program finds quorvel64.dll in its own folder, wherever it is started
# from; without it, a message and status 1.
mkdir "$dir/クオーヴェル" "$dir/elsewhere"
cp "$exe" "$(dirname "$exe")/quorvel64.dll" "$dir/クオーヴェル/"
wrap "$dir/クオーヴェル/quorvel.exe" "$dir/moved"
(cd "$dir/elsewhere" && "$dir/moved" -q -v 2 ../clip.y4m moved.y4m)
expect_status "own folder" 0 $?
cmp -s "$dir/elsewhere/moved.y4m" "$dir/ascii.y4m" || fail "output of the moved program differs"
# The system's text says why, in the user's language (a folder named in
# ASCII, which wine opens in any locale).
mkdir "$dir/alone"
cp "$exe" "$dir/alone/"
wrap "$dir/alone/quorvel.exe" "$dir/alone/quorvel" --caller-locale
missing="cannot load $(winpath "$dir/alone")\\quorvel64.dll"
while IFS='|' read -r locale expected; do
  LC_ALL=$locale "$dir/alone/quorvel" -q "$dir/clip.y4m" "$dir/o.y4m" 2> "$dir/err"
  expect_status "no DLL, $locale" 1 $? "$dir/err"
  expect_message "no DLL, $locale" "$dir/err" "${expected/NAME/$missing}"
done << 'EOF'
C.UTF-8|quorvel: cannot load the plug-in: NAME: Module not found (error 126)
ja_JP.UTF-8|quorvel: プラグインを読み込めません: NAME: モジュールが見つかりません (error 126)
EOF

# --plugin names a file as on Linux: a relative name is the file in the
# current folder, never the DLL beside the program.
mkdir "$dir/plugin"
echo "not a DLL" > "$dir/plugin/quorvel64.dll"
for name in quorvel64.dll ./quorvel64.dll '.\quorvel64.dll'; do
  (cd "$dir/plugin" && "$q" -q --plugin "$name" ../clip.y4m o.y4m) 2> "$dir/err"
  expect_status "--plugin $name" 1 $? "$dir/err"
  expect_message "--plugin $name" "$dir/err" "quorvel: cannot load the plug-in: cannot load $name"
done
cp "$(dirname "$exe")/quorvel64.dll" "$dir/plugin/quorvel64.dll"
(cd "$dir" && "$q" -q -v 2 --plugin plugin/quorvel64.dll clip.y4m plugin/o.y4m) 2> "$dir/err"
expect_status "--plugin plugin/quorvel64.dll" 0 $? "$dir/err"
cmp -s "$dir/plugin/o.y4m" "$dir/ascii.y4m" || fail "--plugin plugin/quorvel64.dll: wrong output"
# A name without an extension is that file, not NAME.dll (which the same-file
# check would not see as the plug-in).
cp "$dir/plugin/quorvel64.dll" "$dir/plugin/plug.dll"
(cd "$dir/plugin" && "$q" -q -v 2 --plugin plug ../clip.y4m o2.y4m) 2> "$dir/err"
expect_status "--plugin plug, only plug.dll there" 1 $? "$dir/err"
[ ! -e "$dir/plugin/o2.y4m" ] || fail "--plugin plug: an output was made"

# NUL, Windows' /dev/null, is written directly: nothing is made beside it.
mkdir "$dir/nul"
(cd "$dir/nul" && "$q" -q ../clip.y4m NUL)
expect_status "NUL" 0 $?
[ -z "$(ls -A "$dir/nul")" ] || fail "writing NUL left: $(ls -A "$dir/nul")"

# A name of up to 255 UTF-16 units works, new or replaced, as on Linux: the
# temporary name beside it is shortened to fit. (ASCII: wine on ext4 also
# limits names to 255 bytes.)
long=$(printf 'n%.0s' $(seq 246)).y4m
(cd "$dir" && "$mk" --size 32x16 --frames 2 "$long") 2> "$dir/err"
expect_status "make_test_clip to a 250-character name" 0 $? "$dir/err"
cmp -s "$dir/$long" "$dir/clip.y4m" || fail "make_test_clip to a 250-character name: wrong clip"
(cd "$dir" && "$q" -q -v 2 clip.y4m "$long") 2> "$dir/err"
expect_status "250-character name replaced" 0 $? "$dir/err"
cmp -s "$dir/$long" "$dir/ascii.y4m" || fail "250-character name replaced: wrong output"
rm -f "$dir/$long"
no_temps "250-character names"

# A run killed outright (no chance to clean up) leaves the earlier output as it
# was and no temporary file: the system deletes it with the process.
echo "old" > "$dir/keep.y4m"
header=$(head -n 1 "$dir/clip.y4m")
mkfifo "$dir/feed"
(head -c $(( ${#header} + 1 + 6 + 32 * 16 * 3 / 2 )) "$dir/clip.y4m"; exec sleep 60) > "$dir/feed" &
feeder=$!
"$q" -q -v 0 - "$dir/keep.y4m" < "$dir/feed" &
for _ in $(seq 50); do
  [ -n "$(find "$dir" -maxdepth 1 -name '.keep.y4m.quorvel-*')" ] && break
  sleep 0.2
done
[ -n "$(find "$dir" -maxdepth 1 -name '.keep.y4m.quorvel-*')" ] || fail "no temporary file while running"
pkill -KILL -f "$exe -q -v 0 - $dir/keep.y4m" || fail "no process to kill"
wait $! 2>/dev/null
kill "$feeder"
wait "$feeder" 2>/dev/null
[ "$(cat "$dir/keep.y4m")" = "old" ] || fail "the killed run replaced the earlier output"
no_temps "the killed run"

# quorvel.exe against the Linux build: outputs, reports, pictures, messages and
# exit statuses byte for byte.
if [ -x "$linux/quorvel" ]; then
  lq=$linux/quorvel
  "$mk" --size 37x21 --frames 3 --interlace t "$dir/odd.y4m"
  "$mk" --size 64x48 --frames 2 --bits 12 --interlace b "$dir/b12.y4m"
  "$mk" --size 48x32 --frames 3 --444 "$dir/src444.y4m"
  same() {  # NAME ARGS...: both builds, outputs in OUT_W / OUT_L
    local name=$1
    shift
    "$q" "${@//OUT/$dir/w}" > "$dir/w.stdout" 2> "$dir/w.stderr"
    local ws=$?
    "$lq" "${@//OUT/$dir/l}" > "$dir/l.stdout" 2> "$dir/l.stderr"
    local ls=$?
    [ "$ws" -eq "$ls" ] || fail "$name: exit status $ws on Windows, $ls on Linux"
    cmp -s "$dir/w.stdout" "$dir/l.stdout" || fail "$name: standard output differs"
    # Messages name each build's own output: compare them with the name taken out.
    sed -e 's/ in [0-9.]* s ([0-9.]* fps)//' -e "s|$dir/w\.out|OUT.out|g" "$dir/w.stderr" > "$dir/w.msg"
    sed -e 's/ in [0-9.]* s ([0-9.]* fps)//' -e "s|$dir/l\.out|OUT.out|g" "$dir/l.stderr" > "$dir/l.msg"
    cmp -s "$dir/w.msg" "$dir/l.msg" ||
      fail "$name: messages differ: $(cat "$dir/w.stderr") / $(cat "$dir/l.stderr")"
    for f in "$dir"/w.out*; do
      [ -e "$f" ] || continue
      cmp -s "$f" "${f/w.out/l.out}" || fail "$name: $(basename "$f") differs"
      rm -f "$f" "${f/w.out/l.out}"
    done
  }
  for v in 0 1 2 3; do
    same "odd size -v $v -H" -v "$v" -H "$dir/odd.y4m" OUT.out.y4m
    same "12-bit -v $v" -v "$v" --progressive "$dir/b12.y4m" OUT.out.y4m
  done
  same "pipe out" -v 3 -H "$dir/odd.y4m" -
  same "compare" compare --png OUT.out.png --write-420 OUT.out420.y4m "$dir/src444.y4m"
  same "compare JSON" compare --json "$dir/src444.y4m"
  same "compare built-in" compare --progressive
  same "4:4:4 into the filter" "$dir/src444.y4m" OUT.out.y4m
  same "missing input" "$dir/none.y4m" OUT.out.y4m
  same "usage" -v 7 a b
  same "too many arguments" --quiet "$dir/b12.y4m" OUT.out.y4m more
  printf 'YUV4MPEG2 W8 H8 Im\nFRAME\n' > "$dir/mixed.y4m"
  same "mixed scan" "$dir/mixed.y4m" OUT.out.y4m
  head -c 3000 "$dir/b12.y4m" > "$dir/cut.y4m"
  same "truncated" "$dir/cut.y4m" OUT.out.y4m
else
  echo "no Linux build in $linux: the byte-for-byte comparison with it is skipped"
fi

finish "Windows end-to-end"
