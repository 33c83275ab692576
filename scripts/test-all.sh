#!/usr/bin/env bash
# Builds and runs every test configuration: the one command CI runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

presets=(asan release ilp32 win64 win32)
passed=0
failed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for preset in "${presets[@]}"; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  status=0
  ctest --preset "$preset" 2>&1 | tee "$log" || status=$?
  # "100% tests passed, 0 tests failed out of 5"
  read -r ok bad < <(sed -n 's/.* tests passed, \([0-9]*\) tests* failed out of \([0-9]*\).*/\2 \1/p' "$log" |
                     awk '{print $1 - $2, $2}') || true
  passed=$((passed + ${ok:-0}))
  failed=$((failed + ${bad:-0}))
  if [ "$status" -ne 0 ]; then
    echo "tests: $passed passed, $((failed > 0 ? failed : 1)) failed"
    exit "$status"
  fi
done

echo "=== fuzz"
bash scripts/fuzz.sh 25

echo "tests: $passed passed, $failed failed"
