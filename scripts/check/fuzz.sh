#!/usr/bin/env bash
# Builds the Y4M reader's libFuzzer target (the fuzz preset: clang with
# AddressSanitizer and UBSan) and runs it for a while.
#   bash scripts/check/fuzz.sh [SECONDS]   (default 25)
# New inputs go to build/fuzz/corpus; the seeds in fuzz/corpus stay as they are.
# A crash leaves its input in build/fuzz/ (crash-*), to replay with
#   build/fuzz/y4m_reader_fuzzer build/fuzz/crash-...
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-25}
out=build/fuzz
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz
mkdir -p "$out/corpus"

echo "fuzzing the Y4M reader for ${seconds}s"
cd "$out"
status=0
./y4m_reader_fuzzer -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -dict=../../fuzz/y4m.dict -print_final_stats=1 corpus ../../fuzz/corpus > fuzz.log 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 60 fuzz.log
  echo "the fuzzer failed (status $status); the input is in $out/crash-* or $out/timeout-*" >&2
  exit "$status"
fi
grep -E '^stat::number_of_executed_units' fuzz.log
