#!/usr/bin/env bash
# quorvel.exe in the user's language under wine: the language cases every
# build runs, Japanese from the Windows UI language (wine takes it from the
# Unix locale it starts in), and Japanese text shown right on a console
# (WriteConsoleW, whatever the console's code page) and written as the same
# UTF-8 bytes as on Linux when redirected.
#   language_wine.sh QUORVEL_EXE MAKE_TEST_CLIP_EXE EMULATOR...
set -uo pipefail
exe=$1
clip_exe=$2
shift 2
emulator=("$@")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wine_programs.sh
source "$here/wine_programs.sh"

# The programs' UI language is English unless the caller sets LC_ALL.
wrap "$exe" "$dir/quorvel" --caller-locale
wrap "$clip_exe" "$dir/make_test_clip" --caller-locale
q=$dir/quorvel
start_wine_server

bash "$here/../language/language.sh" "$q" "$dir/make_test_clip" || fail "the shared language cases"

japanese="quorvel: --vertical に指定できるのは 0、1、2、3、auto のどれかです (「9」は指定できません)"
# The UI language.
LC_ALL=ja_JP.UTF-8 "$q" -v 9 a b 2> "$dir/err"
grep -qF "$japanese" "$dir/err" || fail "Japanese UI language: $(cat "$dir/err")"
LC_ALL=en_US.UTF-8 "$q" -v 9 a b 2> "$dir/err"
grep -qF 'quorvel: --vertical takes 0, 1, 2, 3 or auto, not "9"' "$dir/err" ||
  fail "English UI language: $(cat "$dir/err")"

# Redirected: UTF-8 with LF line ends and no byte-order mark, as on Linux.
"$q" --lang ja -v 9 a b 2> "$dir/err"
printf '%s\n%s\n' "$japanese" "使い方は 'quorvel --help' で表示できます。" > "$dir/expected"
cmp -s "$dir/err" "$dir/expected" || fail "redirected: $(od -c "$dir/err" | head -5)"

# Windows' own error texts lose their full stop, English or Japanese, where a
# message goes on after them. The file cmd holds open as standard input
# cannot be renamed onto.
wrap cmd "$dir/cmd" --caller-locale
"$dir/make_test_clip" --size 32x16 --frames 2 "$dir/a.y4m" || fail "make_test_clip"
while IFS='|' read -r lang expected; do
  echo held > "$dir/held.y4m"
  (cd "$dir" && "$dir/cmd" /c "$(winpath "$exe") --lang $lang -q -v 0 a.y4m HELD.Y4M < held.y4m") \
    2> "$dir/err"
  expect_status "--lang $lang, a system error" 1 $? "$dir/err"
  expect_message "--lang $lang, a system error" "$dir/err" "$expected"
done << 'EOF'
en|: Access denied; HELD.Y4M was left as it was
ja|: アクセスが拒否されました。HELD.Y4M は元のまま残しました
EOF

# A console (wine makes one on a terminal): the text arrives whole, through
# the console's wide-character output, although the console's code page is
# not UTF-8. `script` gives the program a terminal; the console's own
# escape sequences and carriage returns are taken out before comparing.
if command -v script > /dev/null; then
  script -qec "$(printf '%q ' "$q" --lang ja -v 9 a b)" /dev/null > "$dir/console" 2>&1
  sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' "$dir/console" > "$dir/shown"
  grep -qF "$japanese" "$dir/shown" || fail "console: $(od -c "$dir/console" | head -8)"
  script -qec "$(printf '%q ' "$q" --lang ja --help)" /dev/null > "$dir/console" 2>&1
  grep -qF "横補間: 奇数列の色差も作り直す" "$dir/console" || fail "console usage: $(cat "$dir/console")"
else
  fail "script (bsdutils) is needed to give the program a console"
fi

finish "language under wine"
