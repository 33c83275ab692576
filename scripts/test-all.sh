#!/usr/bin/env bash
# Builds and runs every test configuration (the workflow presets of
# CMakePresets.json: configure, build, test) after checking the code's
# format, and fuzzes the Y4M reader: the one command CI runs. The last line
# counts the tests of every configuration, read from ctest's JUnit reports.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

echo "=== format"
# The check itself must catch a misformatted line, then pass on the tree.
mkdir -p build
printf 'int  f( ){return 1;}\n' > build/format-probe.cpp
if bash scripts/check/format.sh build/format-probe.cpp 2>/dev/null; then
  echo "format check passed a misformatted file" >&2
  exit 1
fi
bash scripts/check/format.sh

passed=0
failed=0
# count JUNIT_XML: adds a configuration's tests to the totals (a skipped
# test counts as neither).
count() {
  [ -f "$1" ] || return 0
  local tests failures skipped
  tests=$(grep -o -m1 'tests="[0-9]*"' "$1" | tr -dc 0-9)
  failures=$(grep -o -m1 'failures="[0-9]*"' "$1" | tr -dc 0-9)
  skipped=$(grep -o -m1 'skipped="[0-9]*"' "$1" | tr -dc 0-9)
  passed=$((passed + tests - failures - ${skipped:-0}))
  failed=$((failed + failures))
}

for preset in asan release ilp32 win64 win32; do
  echo "=== $preset"
  rm -f "build/$preset/junit.xml"
  status=0
  cmake --workflow --preset "$preset" || status=$?
  count "build/$preset/junit.xml"
  if [ "$status" -ne 0 ]; then
    echo "tests: $passed passed, $((failed > 0 ? failed : 1)) failed"
    exit "$status"
  fi
done

echo "=== fuzz"
bash scripts/check/fuzz.sh 25

echo "tests: $passed passed, $failed failed"
