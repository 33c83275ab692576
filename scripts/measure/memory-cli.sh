#!/usr/bin/env bash
# Peak memory (resident set) of `quorvel compare` and `quorvel` on clips that
# make_test_clip makes, against the figure `quorvel compare` reserves before a
# run (CompareMemoryBytes on a 4:4:4 source; EstimateMemoryBytes on the
# 4:2:0 it estimates from). Installs GNU time if it is missing. Not part of CI.
#   bash scripts/measure/memory-cli.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh
if [ ! -x /usr/bin/time ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends time
fi
cmake --preset release > /dev/null
cmake --build --preset release --target quorvel quorvel_cli make_test_clip > /dev/null
q=build/release/quorvel
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

peak_mb() { /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -n 1 | awk '{printf "%.0f", $1 * 1024 / 1e6}'; }

printf '%-34s %10s %10s %12s\n' "source" "compare" "--png" "reserved"
for source in "1920x1080 8" "1920x1080 16" "4096x4096 16"; do
  read -r size bits <<< "$source"
  w=${size%x*}
  h=${size#*x}
  build/release/make_test_clip --444 --size "$size" --bits "$bits" --frames 2 "$dir/s.y4m"
  per=$((3 * (bits > 8 ? 2 : 1) + 27))
  printf '%-34s %8s MB %8s MB %4s / %s MB\n' "$size $bits-bit 4:4:4" \
    "$(peak_mb "$q" compare -q "$dir/s.y4m")" \
    "$(peak_mb "$q" compare -q --png "$dir/p.png" "$dir/s.y4m")" \
    $(((w * h * per + 67108864) / 1000000)) $(((w * h * (per + 53) + 67108864) / 1000000))
  build/release/make_test_clip --size "$size" --bits "$bits" --frames 2 "$dir/f.y4m"
  est=$((3 * (bits > 8 ? 2 : 1) / 2 + 69))
  printf '%-34s %8s MB %8s MB %4s / %s MB\n' "  compare on its 4:2:0 (estimate)" \
    "$(peak_mb "$q" compare -q "$dir/f.y4m")" \
    "$(peak_mb "$q" compare -q --png "$dir/p.png" "$dir/f.y4m")" \
    $(((w * h * est + 67108864) / 1000000)) $(((w * h * (est + 53) + 67108864) / 1000000))
  printf '%-34s %8s MB\n' "  quorvel -v 3 -H on its 4:2:0" "$(peak_mb "$q" -q -v 3 -H "$dir/f.y4m" "$dir/o.y4m")"
done
