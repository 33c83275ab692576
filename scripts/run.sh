#!/usr/bin/env bash
# The main job: builds the plug-in library and says where it is.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quorvel
echo "plug-in library: $(pwd)/build/release/libquorvel.so"
