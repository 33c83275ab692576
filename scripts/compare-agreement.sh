#!/usr/bin/env bash
# How well `quorvel compare` advises from a 4:2:0 stream alone: for each clip
# (the built-in one, progressive, top and bottom field first, and still; and
# clips ffmpeg draws), 4:2:0 made by `compare --write-420` and by ffmpeg, the
# I tag removed, compare reads the scan and recommends a setting; the table
# shows the scan it read and the recommended setting's true chroma gain (over
# plain repetition, against the 4:4:4) beside the best setting's.
#   bash scripts/compare-agreement.sh [BUILD_DIR]     (default build/release)
# Needs ffmpeg and python3. Prints a Markdown table.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
quorvel=$build/quorvel
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
ff() { ffmpeg -v error -y "$@"; }

# 4:4:4 sources: NAME SCAN (p, t, b, still)
sources=()
"$quorvel" compare -q --progressive --write-clip "$dir/builtin-p.y4m"; sources+=("builtin-p p")
"$quorvel" compare -q --write-clip "$dir/builtin-t.y4m"; sources+=("builtin-t t")
# Bottom field first: the top-first clip one row down.
ff -i "$dir/builtin-t.y4m" -vf crop=640:356:0:1 -f yuv4mpegpipe "$dir/builtin-b.y4m"; sources+=("builtin-b b")
ff -i "$dir/builtin-t.y4m" -vf "select=eq(n\,0),loop=loop=7:size=1:start=0" -f yuv4mpegpipe "$dir/builtin-still.y4m"
sources+=("builtin-still still")
for src in mandelbrot testsrc2; do
  ff -f lavfi -i "$src=s=720x576:r=50" -frames:v 24 -vf "format=yuv444p,tinterlace=mode=interleave_top,setfield=tff" -f yuv4mpegpipe "$dir/$src-t.y4m"
  ff -f lavfi -i "$src=s=720x576:r=50" -frames:v 24 -vf "format=yuv444p,tinterlace=mode=interleave_bottom,setfield=bff" -f yuv4mpegpipe "$dir/$src-b.y4m"
  ff -f lavfi -i "$src=s=720x576:r=25" -frames:v 12 -vf "format=yuv444p" -f yuv4mpegpipe "$dir/$src-p.y4m"
  sources+=("$src-t t" "$src-b b" "$src-p p")
done

strip_tag() { # IN OUT: the stream without its I tag
  { head -n 1 "$1" | sed 's/ I[ptbm?]//'; tail -n +2 "$1"; } > "$2"
}

echo "| clip | 4:2:0 made by | scan | read as | recommended | its true gain | best true gain | short by |"
echo "|---|---|---|---|---|---:|---:|---:|"
for entry in "${sources[@]}"; do
  read -r name scan <<< "$entry"
  src=$dir/$name.y4m
  interlaced=$([ "$scan" = p ] && echo --progressive || echo --interlaced)
  "$quorvel" compare -q "$interlaced" --write-420 "$dir/w.y4m" "$src" > /dev/null
  if [ "$scan" = p ]; then vf=format=yuv420p; else vf=scale=interl=1,format=yuv420p; fi
  ff -i "$src" -vf "$vf" -f yuv4mpegpipe "$dir/f.y4m"
  for maker in write-420 ffmpeg; do
    made=$dir/w.y4m; [ "$maker" = ffmpeg ] && made=$dir/f.y4m
    strip_tag "$made" "$dir/s.y4m"
    "$quorvel" compare -q --json --original "$src" "$dir/s.y4m" > "$dir/r.json"
    python3 - "$dir/r.json" "$name" "$maker" "$scan" <<'PY'
import json, sys
r = json.load(open(sys.argv[1])); name, maker, scan = sys.argv[2:5]
d = r["detection"]
read = {"progressive": "p", "still": "still"}.get(d["reading"], {"top": "t", "bottom": "b"}.get(d["fieldOrder"], "i"))
rows = r["settings"]
best = max(x["trueGain"] for x in rows)
rec = rows[0]
print(f"| {name} | {maker} | {scan} | {read} | `{' '.join(rec['options'])}` | {rec['trueGain']:+.2f} dB | {best:+.2f} dB | {best - rec['trueGain']:.2f} dB |")
PY
  done
done
