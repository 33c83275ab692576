#!/usr/bin/env bash
# The main job: builds the plug-in and the quorvel command, makes a short
# test clip and runs the filter over it through the plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quorvel quorvel_cli make_test_clip
out=build/release/demo
mkdir -p "$out"
build/release/make_test_clip --size 1280x720 --frames 50 "$out/clip.y4m"
build/release/quorvel -v 3 -H "$out/clip.y4m" "$out/filtered.y4m"
echo "plug-in library: $(pwd)/build/release/libquorvel.so"
echo "4:2:0 test clip: $(pwd)/$out/clip.y4m"
echo "filtered, 4:4:4: $(pwd)/$out/filtered.y4m"
