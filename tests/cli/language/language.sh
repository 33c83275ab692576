#!/usr/bin/env bash
# The command line in the user's language, as users run it: chosen by the
# locale or by --lang, and Japanese throughout (errors, usage, the summary)
# while the video it writes is the same.
#   language.sh QUORVEL MAKE_TEST_CLIP [locale]
# With "locale", the language is also taken from LC_ALL, LC_MESSAGES and LANG
# (POSIX builds; Windows takes the user's UI language, tested under wine).
set -uo pipefail
quorvel=$1
make_clip=$2
by_locale=${3:-}
# shellcheck source=../checks.sh
source "$(dirname "$0")/../checks.sh"
unset LC_ALL LC_MESSAGES LANG LANGUAGE

"$make_clip" --size 64x48 --frames 5 "$dir/clip.y4m" || fail "make_test_clip"
english="--vertical takes 0, 1, 2, 3 or auto"
japanese="--vertical に指定できるのは 0、1、2、3、auto のどれかです"

# --lang, the last before "--", whatever the locale.
LC_ALL=C.UTF-8 "$quorvel" --lang ja -v 9 a b 2> "$dir/err"
expect_status "--lang ja" 2 $?
expect_message "--lang ja" "$dir/err" "quorvel: $japanese (「9」は指定できません)"
expect_message "--lang ja" "$dir/err" "使い方は 'quorvel --help' で表示できます。"
LC_ALL=C.UTF-8 "$quorvel" --lang=ja --lang en -v 9 a b 2> "$dir/err"
expect_message "--lang en last" "$dir/err" "$english"
LC_ALL=C.UTF-8 "$quorvel" -- --lang ja 2> "$dir/err"
expect_message "--lang after --: a file" "$dir/err" "cannot open --lang"
LC_ALL=C.UTF-8 "$quorvel" --lang fr a b 2> "$dir/err"
expect_status "--lang fr" 2 $?
expect_message "--lang fr" "$dir/err" "quorvel: --lang takes en or ja, not \"fr\""
LC_ALL=C.UTF-8 "$quorvel" compare --lang ja --frobnicate 2> "$dir/err"
expect_status "compare --lang ja" 2 $?
expect_message "compare --lang ja" "$dir/err" "quorvel compare: 不明なオプションです"

if [ "$by_locale" = locale ]; then
  # The locale: LC_ALL, then LC_MESSAGES, then LANG; Japanese only in UTF-8.
  while read -r expected settings; do
    env $settings "$quorvel" -v 9 a b 2> "$dir/err"
    if [ "$expected" = ja ]; then
      expect_message "$settings" "$dir/err" "$japanese"
    else
      expect_message "$settings" "$dir/err" "$english"
    fi
  done <<'CASES'
ja LANG=ja_JP.UTF-8
ja LC_MESSAGES=ja_JP.UTF-8 LANG=C
en LC_ALL=C LANG=ja_JP.UTF-8
en LC_MESSAGES=en_GB.UTF-8 LANG=ja_JP.UTF-8
ja LC_ALL=ja_JP.utf8 LANG=C
en LANG=ja_JP.eucJP
en LANG=
CASES
  LANG=ja_JP.UTF-8 "$quorvel" --lang en -v 9 a b 2> "$dir/err"
  expect_message "--lang en over LANG" "$dir/err" "$english"
fi

# A run: the summary in Japanese, the same video as in English.
"$quorvel" --lang ja -v 1 -H "$dir/clip.y4m" "$dir/ja.y4m" 2> "$dir/err"
expect_status "run in Japanese" 0 $?
expect_message "summary" "$dir/err" "quorvel: 5 フレーム、"
expect_message "summary" "$dir/err" "64x48 4:2:0 8 ビット プログレッシブ、縦 1、横補間 オン"
"$quorvel" --lang en -q -v 1 -H "$dir/clip.y4m" "$dir/en.y4m"
cmp -s "$dir/ja.y4m" "$dir/en.y4m" || fail "the language changed the video"

# compare: the report and the recommendation in Japanese, the table's
# columns lined up on screen (a kana or kanji takes two columns), JSON the
# same as in English.
"$quorvel" compare --lang ja "$dir/clip.y4m" > "$dir/ja.txt" 2> "$dir/err"
expect_status "compare in Japanese" 0 $?
expect_message "compare" "$dir/ja.txt" "推奨設定: 縦 "
expect_message "compare" "$dir/ja.txt" "。編集ソフトでは、クリップを"
expect_message "compare" "$dir/ja.txt" "  設定     "
expect_message "compare" "$dir/err" "quorvel compare: 5 フレーム、"
columns=$(grep '^  .* dB ' "$dir/ja.txt" | sed 's/ dB .*//' |
          while IFS= read -r row; do printf '%s' "$row" | LC_ALL=C.UTF-8 wc -L; done | sort -u)
[ "$(echo "$columns" | wc -l)" -eq 1 ] || fail "the table's rows end their names at columns $columns"
"$quorvel" compare --lang ja --json "$dir/clip.y4m" > "$dir/ja.json" 2> /dev/null
"$quorvel" compare --lang en --json "$dir/clip.y4m" > "$dir/en.json" 2> /dev/null
cmp -s "$dir/ja.json" "$dir/en.json" || fail "JSON differs in Japanese: $(diff "$dir/en.json" "$dir/ja.json" | head -5)"

# Errors from the system, in Japanese where the catalogue has them.
"$quorvel" --lang ja "$dir/missing.y4m" "$dir/o.y4m" 2> "$dir/err"
expect_status "missing input" 1 $?
expect_message "missing input" "$dir/err" "missing.y4m を開けません: ファイルまたはフォルダがありません"

# The usage texts: every option of the English one is in the Japanese one.
for command in quorvel "quorvel compare"; do
  # shellcheck disable=SC2086
  "$quorvel" ${command#quorvel} --lang en --help > "$dir/en.txt"
  # shellcheck disable=SC2086
  "$quorvel" ${command#quorvel} --lang ja --help > "$dir/ja.txt"
  expect_message "$command usage" "$dir/ja.txt" "使い方: $command"
  for option in $(grep -oE -- '--?[a-zA-Z0-9]+' "$dir/en.txt" | sort -u); do
    grep -qF -- "$option" "$dir/ja.txt" || fail "the Japanese usage of $command lacks $option"
  done
done

finish "language"
