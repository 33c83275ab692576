#!/usr/bin/env bash
# The command line's messages against their Japanese catalogue, po/ja.po.
# Fails when a message marked in the sources (Tr, TrN, TrNoop: see
# cli/language/translate.h) has no translation, when the catalogue holds a
# fuzzy or obsolete entry or a message no source has any more, when a
# message's placeholders are not numbered (%1$s, not %s), or when a
# translation's placeholders differ from its message's.
# Usage: bash scripts/check/messages.sh            check
#        bash scripts/check/messages.sh --update   merge the sources' messages
#            into po/ja.po: new ones come in untranslated, gone ones are dropped
set -euo pipefail
cd "$(dirname "$0")/../.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Every marked message of the programs users run (make_test_clip, a tool for
# tests and demos, speaks English only).
mapfile -t sources < <(git ls-files --cached --others --exclude-standard 'cli/*.cpp' 'cli/*.h' |
                       grep -v '^cli/clip/make_test_clip.cpp$' | sort)
xgettext --language=C++ --from-code=UTF-8 --no-wrap --add-location=file --sort-by-file \
  --keyword= --keyword=Tr --keyword=TrN:1,2 --keyword=TrNoop \
  --flag=Tr:1:c-format --flag=TrN:1:c-format --flag=TrN:2:c-format \
  --add-comments=TRANSLATORS: --package-name=quorvel -o "$tmp/quorvel.pot" "${sources[@]}"

if [ "${1:-}" = --update ]; then
  msgmerge --quiet --no-fuzzy-matching --no-wrap --add-location=file --sort-by-file \
    --update --backup=none po/ja.po "$tmp/quorvel.pot"
  msgattrib --no-obsolete --no-wrap --add-location=file --sort-by-file -o po/ja.po po/ja.po
  # No dates: two people's merges should not conflict over a timestamp.
  sed -i '/^"POT-Creation-Date: /d; /^"Report-Msgid-Bugs-To: /d' po/ja.po
  echo "messages: po/ja.po merged; translate its empty msgstr entries"
  exit 0
fi

failed=0
fail() {
  echo "messages: $*" >&2
  failed=1
}
# Numbered places only: a translation may have to reorder them.
if unnumbered=$(grep -E '^(msgid|msgid_plural) ' "$tmp/quorvel.pot" | sed 's/%%//g' |
                grep -E '%([^0-9]|[0-9]+[^0-9$])'); then
  fail "placeholders must be numbered (%1\$s, %2\$d, ...):"$'\n'"$unnumbered"
fi
# Each message of the sources translated (untranslated and fuzzy entries
# count as missing)...
msgcmp po/ja.po "$tmp/quorvel.pot" 2>"$tmp/missing" || fail "missing from po/ja.po:"$'\n'"$(cat "$tmp/missing")"
# ...and nothing in the catalogue that the sources no longer have.
msgcmp --use-untranslated --use-fuzzy "$tmp/quorvel.pot" po/ja.po 2>"$tmp/stale" ||
  fail "in po/ja.po but in no source (run with --update):"$'\n'"$(cat "$tmp/stale")"
[ -z "$(msgattrib --only-fuzzy po/ja.po)" ] || fail "po/ja.po has fuzzy entries: check and unmark them"
[ -z "$(msgattrib --only-obsolete po/ja.po)" ] || fail "po/ja.po has obsolete (#~) entries: remove them"
msgfmt --check -o /dev/null po/ja.po || fail "po/ja.po does not compile (see above)"
if ((failed)); then
  echo "messages: see CONTRIBUTING.md, \"Messages and their translations\"" >&2
  exit 1
fi
echo "messages: $(($(grep -c "^msgid " "$tmp/quorvel.pot") - 1)) messages, all translated in po/ja.po"
