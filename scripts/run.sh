#!/usr/bin/env bash
# The main job: builds the plug-in and the quorvel command, asks
# `quorvel compare` which setting suits the built-in test clip (the table on
# standard output, the picture in build/compare.png), then runs the filter
# with that setting over the clip's 4:2:0 version. The table is in English
# whatever the locale, as the setting is read from its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quorvel quorvel_cli
out=build/release/demo
mkdir -p "$out"
build/release/quorvel compare --lang en --png build/compare.png --write-420 "$out/clip.y4m" | tee "$out/compare.txt"
setting=$(sed -n 's/^Recommended: .*(quorvel \([^;]*\);.*/\1/p' "$out/compare.txt")
setting=${setting:--v 0}
# shellcheck disable=SC2086  # the options are separate words
build/release/quorvel $setting "$out/clip.y4m" "$out/filtered.y4m"
echo
echo "the picture: $(pwd)/build/compare.png"
echo "plug-in library: $(pwd)/build/release/libquorvel.so"
echo "the built-in clip, 4:2:0: $(pwd)/$out/clip.y4m"
echo "filtered by quorvel $setting: $(pwd)/$out/filtered.y4m"
