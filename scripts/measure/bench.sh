#!/usr/bin/env bash
# Runs the benchmark on the release build, the configuration that ships, and
# prints the tables of ratios to memcpy (also written to
# build/release/bench-table*.md): every kernel and every ProcessFrame setting
# at the best level this CPU has, then ProcessFrame through the export again
# with the plug-in capped (QUORVEL_CPU) at each lower vector level. Takes
# about ten minutes; extra arguments go to Google Benchmark, e.g.
# --benchmark_filter=ProcessFrame.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quorvel_bench
echo "machine: $(lscpu | sed -n 's/^Model name: *//p')"
bench=build/release/bench/quorvel_bench
env -u QUORVEL_CPU $bench --benchmark_repetitions=3 --table=build/release/bench-table.md "$@"
cat build/release/bench-table.md
for level in avx2 sse2; do
  QUORVEL_CPU=$level $bench --benchmark_repetitions=3 --benchmark_filter=ProcessFrame \
    --table=build/release/bench-table-$level.md "$@" >/dev/null
  echo
  cat build/release/bench-table-$level.md
done
