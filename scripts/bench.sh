#!/usr/bin/env bash
# Runs the benchmark on the release build, the configuration that ships, and
# prints the table of ratios to memcpy (also written to
# build/release/bench-table.md). Takes a few minutes; extra arguments go to
# Google Benchmark, e.g. --benchmark_filter=ProcessFrame.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quorvel_bench
echo "machine: $(lscpu | sed -n 's/^Model name: *//p')"
build/release/bench/quorvel_bench --benchmark_repetitions=3 \
  --table=build/release/bench-table.md "$@"
cat build/release/bench-table.md
