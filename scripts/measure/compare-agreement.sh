#!/usr/bin/env bash
# How well `quorvel compare` advises from a 4:2:0 stream alone: for each clip
# (the built-in one, progressive, top and bottom field first; and clips ffmpeg
# draws; each also still: one interlaced frame repeated, made 4:2:0 field by
# field, and one progressive frame repeated, made whole), 4:2:0 made by
# `compare --write-420` and by ffmpeg, the
# I tag removed, compare reads the scan and recommends a setting; the table
# shows the scan it read and the recommended setting's true chroma PSNR
# (against the 4:4:4) beside the best setting's. (PSNR rather than gain: a
# still clip's rows hold both spreads, whose gains are over two different
# plain repetitions.)
# Pictures given after the build folder (any format ffmpeg reads, at least
# 384x256) become clips of their own the same five ways: a 384x256 window
# panned across the picture at its own scale (wider than 900 pixels, first
# scaled down to 900), at 50 fields or 25 frames a second.
# With SOFT=1 every 4:4:4 source is first made 4:2:0 by ffmpeg and rebuilt
# to 4:4:4 (by fields where interlaced): soft chroma, as much "4:4:4"
# video has, having been 4:2:0 once.
#   [SOFT=1] bash scripts/measure/compare-agreement.sh [BUILD_DIR [PICTURE ...]]   (default build/release)
# Needs ffmpeg and python3. Prints a Markdown table.
set -euo pipefail
pictures=()
for picture in "${@:2}"; do pictures+=("$(realpath "$picture")"); done
cd "$(dirname "$0")/../.."
build=${1:-build/release}
quorvel=$build/quorvel
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
ff() { ffmpeg -v error -y "$@"; }

# 4:4:4 sources: NAME SCAN (p, t, b; still: made field by field, still-p: made whole)
sources=()
"$quorvel" compare -q --progressive --write-clip "$dir/builtin-p.y4m"; sources+=("builtin-p p")
"$quorvel" compare -q --write-clip "$dir/builtin-t.y4m"; sources+=("builtin-t t")
# Bottom field first: the top-first clip one row down.
ff -i "$dir/builtin-t.y4m" -vf crop=640:356:0:1 -f yuv4mpegpipe "$dir/builtin-b.y4m"; sources+=("builtin-b b")
still() { # IN OUT FRAME: frame FRAME of IN, eight times
  ff -i "$1" -vf "select=eq(n\,$3),loop=loop=7:size=1:start=0" -f yuv4mpegpipe "$2"
}
still "$dir/builtin-t.y4m" "$dir/builtin-still.y4m" 0; sources+=("builtin-still still")
still "$dir/builtin-p.y4m" "$dir/builtin-still-p.y4m" 0; sources+=("builtin-still-p still-p")
for src in mandelbrot testsrc2; do
  ff -f lavfi -i "$src=s=720x576:r=50" -frames:v 24 -vf "format=yuv444p,tinterlace=mode=interleave_top,setfield=tff" -f yuv4mpegpipe "$dir/$src-t.y4m"
  ff -f lavfi -i "$src=s=720x576:r=50" -frames:v 24 -vf "format=yuv444p,tinterlace=mode=interleave_bottom,setfield=bff" -f yuv4mpegpipe "$dir/$src-b.y4m"
  ff -f lavfi -i "$src=s=720x576:r=25" -frames:v 12 -vf "format=yuv444p" -f yuv4mpegpipe "$dir/$src-p.y4m"
  still "$dir/$src-t.y4m" "$dir/$src-still.y4m" 5
  still "$dir/$src-p.y4m" "$dir/$src-still-p.y4m" 5
  sources+=("$src-t t" "$src-b b" "$src-p p" "$src-still still" "$src-still-p still-p")
done
for picture in "${pictures[@]}"; do
  src=$(basename "${picture%.*}")
  pan="scale='if(gt(iw,900),900,iw)':-2,crop=384:256:x='min(t*60\,iw-384)':y='min(t*25\,ih-256)'"
  ff -loop 1 -r 50 -i "$picture" -frames:v 24 -vf "$pan,format=yuv444p,tinterlace=mode=interleave_top,setfield=tff" -f yuv4mpegpipe "$dir/$src-t.y4m"
  ff -loop 1 -r 50 -i "$picture" -frames:v 24 -vf "$pan,format=yuv444p,tinterlace=mode=interleave_bottom,setfield=bff" -f yuv4mpegpipe "$dir/$src-b.y4m"
  ff -loop 1 -r 25 -i "$picture" -frames:v 12 -vf "$pan,format=yuv444p" -f yuv4mpegpipe "$dir/$src-p.y4m"
  still "$dir/$src-t.y4m" "$dir/$src-still.y4m" 5
  still "$dir/$src-p.y4m" "$dir/$src-still-p.y4m" 5
  sources+=("$src-t t" "$src-b b" "$src-p p" "$src-still still" "$src-still-p still-p")
done

if [ "${SOFT:-0}" = 1 ]; then
  for entry in "${sources[@]}"; do
    read -r name scan <<< "$entry"
    case $scan in p|still-p) vf=format=yuv420p,format=yuv444p ;;
      *) vf=scale=interl=1,format=yuv420p,scale=interl=1,format=yuv444p ;; esac
    ff -i "$dir/$name.y4m" -vf "$vf" -f yuv4mpegpipe "$dir/soft.y4m"
    mv "$dir/soft.y4m" "$dir/$name.y4m"
  done
fi

strip_tag() { # IN OUT: the stream without its I tag
  { head -n 1 "$1" | sed 's/ I[ptbm?]//'; tail -n +2 "$1"; } > "$2"
}

echo "| clip | 4:2:0 made by | scan | read as | recommended | its true PSNR | best true PSNR | short by |"
echo "|---|---|---|---|---|---:|---:|---:|"
for entry in "${sources[@]}"; do
  read -r name scan <<< "$entry"
  src=$dir/$name.y4m
  whole=$([ "$scan" = p ] || [ "$scan" = still-p ] && echo 1 || echo 0)
  interlaced=$([ "$whole" = 1 ] && echo --progressive || echo --interlaced)
  "$quorvel" compare -q "$interlaced" --write-420 "$dir/w.y4m" "$src" > /dev/null
  if [ "$whole" = 1 ]; then vf=format=yuv420p; else vf=scale=interl=1,format=yuv420p; fi
  ff -i "$src" -vf "$vf" -f yuv4mpegpipe "$dir/f.y4m"
  for maker in write-420 ffmpeg; do
    made=$dir/w.y4m; [ "$maker" = ffmpeg ] && made=$dir/f.y4m
    strip_tag "$made" "$dir/s.y4m"
    "$quorvel" compare -q --json --original "$src" "$dir/s.y4m" > "$dir/r.json"
    python3 - "$dir/r.json" "$name" "$maker" "$scan" <<'PY'
import json, sys
r = json.load(open(sys.argv[1])); name, maker, scan = sys.argv[2:5]
d = r["detection"]
scan = "still" if scan.startswith("still") else scan
read = {"progressive": "p", "still": "still"}.get(d["reading"], {"top": "t", "bottom": "b"}.get(d["fieldOrder"], "i"))
rows = r["settings"]
best = max(x["trueChromaPsnr"] for x in rows)
rec = rows[0]
print(f"| {name} | {maker} | {scan} | {read} | `{' '.join(rec['options'])}` | {rec['trueChromaPsnr']:.2f} dB | {best:.2f} dB | {best - rec['trueChromaPsnr']:.2f} dB |")
PY
  done
done
