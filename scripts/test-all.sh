#!/usr/bin/env bash
# Builds and runs every test configuration: the one command CI runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

presets=(asan release ilp32 win64 win32)
for preset in "${presets[@]}"; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

echo "=== fuzz"
bash scripts/fuzz.sh 25
