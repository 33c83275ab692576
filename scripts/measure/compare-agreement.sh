#!/usr/bin/env bash
# How well `quorvel compare` advises from a 4:2:0 stream alone. Each 4:4:4
# source is made in several scans: progressive (p), top and bottom field
# first (t, b: fields woven from consecutive moments), and still (one frame
# of the interlaced version repeated, and still-p: one progressive frame
# repeated). Each is made 4:2:0 by `compare --write-420`, by ffmpeg field
# by field (`scale=interl=1`; interlaced scans only) and by ffmpeg whole
# (`-pix_fmt yuv420p`, which subsamples interlaced video across its fields),
# its I tag removed; compare then reads the scan and recommends a setting.
# A row shows the scan read, the recommended setting's true chroma PSNR
# (against the 4:4:4) and the best true PSNR of every setting under both
# spreads (PSNR rather than gain: the two spreads' gains are over two
# different plain repetitions). The pictures and videos of the tuning,
# held-out and later sets, and the commands that remake them, are in
# docs/measurements/rounds.md.
#
# Sources: the built-in clip (BUILTIN=0 leaves it out), ffmpeg's drawn
# sources named in LAVFI (default "mandelbrot testsrc2"; "" for none), and
# the files named after the build folder:
#   - a picture (any format ffmpeg reads, at least 384x256; wider than 900
#     pixels, first scaled down to 900) becomes clips by each motion in
#     MOTIONS (default "pan zoom shake mover"): pan, a 384x256 window moved
#     across it; zoom, a slow zoom into its middle; shake, a hand-held camera
#     (the window jitters) with fresh noise in every field; mover, a fixed
#     camera on one part of the picture with a small piece of another part
#     moving across it. Only pan is also made still. Three more, not by
#     default, for clips too faint or too jerky for most frames to tell
#     their scan: glide, a slow pan a quarter of a pixel at a time; noisy,
#     the picture held still under fresh noise every moment (its scans are
#     read as still); drift, a slow pan cropped to whole pixels, 20 columns
#     and 7 rows a second (a step every few moments).
#     Five more, not by default, moving in ways the rules were not tuned on:
#     campan, a camera's pan (drawn four times larger and scaled down, so
#     it moves by fractions of a pixel) sideways, and up where the picture
#     is taller than about 470 rows (a picture narrower than 480 is first
#     scaled up to 480, or the pan finds no room to move); tilt, a window
#     moved mostly down, 1.2 rows a field; fastpan, 3 pixels and a row a
#     field; rotate, the picture turning about its middle; zoomout, a zoom
#     out off the middle.
#   - a video (.avi .mp4 .mkv .mov .mpg .webm .ogv) is scaled to half its
#     width and height (its chroma then is true), 24 frames from the start
#     or from START seconds.
# With JSONDIR=DIR each stream's reports are kept there as
# NAME.MAKER.json (and NAME.MAKER.other.json, the other spread's), for
# looking into a row without making its set again. With KEEP=DIR the
# clips are kept there too: each 4:4:4 source as NAME.y4m, each 4:2:0
# stream as NAME.MAKER.420.y4m (its I tag removed, as compare read it).
# With SOFT=1 every 4:4:4 source is first made 4:2:0 by ffmpeg and rebuilt
# to 4:4:4 (by fields where interlaced): soft chroma, as much "4:4:4"
# video has, having been 4:2:0 once. With ROWS=FILE the rows are also
# written to FILE as tab-separated values.
#   [SOFT=1] bash scripts/measure/compare-agreement.sh [BUILD_DIR [PICTURE|VIDEO ...]]
# (default build/release). Needs ffmpeg and python3. Prints a Markdown table
# and a summary.
set -euo pipefail
inputs=()
for input in "${@:2}"; do inputs+=("$(realpath "$input")"); done
if [ -n "${JSONDIR:-}" ]; then JSONDIR=$(realpath -m "$JSONDIR"); mkdir -p "$JSONDIR"; fi
if [ -n "${ROWS:-}" ]; then ROWS=$(realpath -m "$ROWS"); fi
if [ -n "${KEEP:-}" ]; then KEEP=$(realpath -m "$KEEP"); mkdir -p "$KEEP"; fi
cd "$(dirname "$0")/../.."
build=${1:-build/release}
quorvel=$build/quorvel
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
ff() { ffmpeg -v error -y "$@"; }
lavfi=${LAVFI-mandelbrot testsrc2}
motions=${MOTIONS-pan zoom shake mover}

# 4:4:4 sources: NAME SCAN (p, t, b; still: made field by field, still-p: made whole)
sources=()
still() { # IN OUT FRAME: frame FRAME of IN, eight times
  ff -i "$1" -vf "select=eq(n\,$3),loop=loop=7:size=1:start=0" -f yuv4mpegpipe "$2"
}
# NAME INPUT_ARGS... -- FILTER: the three scans of a 4:4:4 source drawn at
# 50 moments a second by FILTER from the inputs.
scans() {
  local name=$1 args=() filter
  shift
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  filter=$2
  ff "${args[@]}" -frames:v 24 -filter_complex "$filter,format=yuv444p,tinterlace=mode=interleave_top,setfield=tff" -f yuv4mpegpipe "$dir/$name-t.y4m"
  ff "${args[@]}" -frames:v 24 -filter_complex "$filter,format=yuv444p,tinterlace=mode=interleave_bottom,setfield=bff" -f yuv4mpegpipe "$dir/$name-b.y4m"
  ff "${args[@]}" -frames:v 12 -filter_complex "$filter,framestep=2,format=yuv444p,setfield=prog" -f yuv4mpegpipe "$dir/$name-p.y4m"
  sources+=("$name-t t" "$name-b b" "$name-p p")
  # A motion that cannot move across a small picture leaves it still: its
  # rows would count a right reading of still as wrong.
  if [ "$(ffmpeg -v error -i "$dir/$name-p.y4m" -f framemd5 - | grep -v '^#' | cut -d, -f6 | sort -u | wc -l)" -le 1 ]; then
    echo "compare-agreement: $name does not move" >&2
  fi
}
stills() { # NAME FRAME
  still "$dir/$1-t.y4m" "$dir/$1-still.y4m" "$2"
  still "$dir/$1-p.y4m" "$dir/$1-still-p.y4m" "$2"
  sources+=("$1-still still" "$1-still-p still-p")
}

if [ "${BUILTIN:-1}" = 1 ]; then
  "$quorvel" compare -q --progressive --write-clip "$dir/builtin-p.y4m"; sources+=("builtin-p p")
  "$quorvel" compare -q --write-clip "$dir/builtin-t.y4m"; sources+=("builtin-t t")
  # Bottom field first: the top-first clip one row down.
  ff -i "$dir/builtin-t.y4m" -vf crop=640:356:0:1 -f yuv4mpegpipe "$dir/builtin-b.y4m"; sources+=("builtin-b b")
  still "$dir/builtin-t.y4m" "$dir/builtin-still.y4m" 0; sources+=("builtin-still still")
  still "$dir/builtin-p.y4m" "$dir/builtin-still-p.y4m" 0; sources+=("builtin-still-p still-p")
fi
for src in $lavfi; do
  # gradients picks its colours and lines at random unless told: the same
  # every run, so that a set can be made again.
  fixed=""
  [ "$src" = gradients ] && fixed=":seed=1:c0=0x2060c0:c1=0xe0a020"
  scans "$src" -f lavfi -i "$src=s=720x576:r=50$fixed" -- "null"
  stills "$src" 5
done
fit="scale='if(gt(iw,900),900,iw)':-2"
for input in "${inputs[@]}"; do
  src=$(basename "${input%.*}")
  case ${input,,} in
    *.avi|*.mp4|*.mkv|*.mov|*.mpg|*.webm|*.ogv)
      # Each frame of the video is one moment: interlaced, one field.
      scans "$src" -ss "${START:-0}" -i "$input" -- "scale=trunc(iw/4)*2:trunc(ih/8)*4:flags=area"
      continue ;;
  esac
  for motion in $motions; do
    case $motion in
      pan) filter="$fit,crop=384:256:x='min(t*60\,iw-384)':y='min(t*25\,ih-256)'" ;;
      zoom) filter="$fit,zoompan=z='1+0.3*on/48':x='iw/2-iw/zoom/2':y='ih/2-ih/zoom/2':d=1:s=384x256:fps=50" ;;
      shake) filter="$fit,crop=384:256:x='(iw-384)/2+9*sin(19*t)+5*sin(47*t)':y='(ih-256)/2+6*sin(23*t)+4*sin(41*t)',noise=c0s=5:c0f=t+u:c1s=3:c1f=t+u:c2s=3:c2f=t+u" ;;
      mover) filter="$fit,split[a][b];[a]crop=384:256:0:0[bg];[b]crop=96:64:iw/2:ih/2[fg];[bg][fg]overlay=x='20+t*110':y='150+30*sin(3*t)'" ;;
      glide) filter="$fit,scale=iw*4:ih*4,crop=1536:1024:x='t*16':y='t*6',scale=384:256:flags=area" ;;
      drift) filter="$fit,crop=384:256:x='t*20':y='t*7'" ;;
      noisy) filter="$fit,crop=384:256:0:0,noise=c0s=4:c0f=t+u:c1s=2:c1f=t+u:c2s=2:c2f=t+u" ;;
      campan) filter="$fit,scale='if(lt(iw,480),480,iw)':'if(lt(iw,480),-2,ih)',scale=iw*4:ih*4:flags=bicubic,crop=1536:1024:x='160+t*160':y='min(ih-1024\,900-t*120)',scale=384:256:flags=area" ;;
      tilt) filter="$fit,crop=384:256:x='40+t*10':y='min(t*60\,ih-256)'" ;;
      fastpan) filter="$fit,crop=384:256:x='min(t*150\,iw-384)':y='min(t*50\,ih-256)'" ;;
      rotate) filter="$fit,rotate=a='0.15*t':ow=384:oh=256" ;;
      zoomout) filter="$fit,zoompan=z='1.4-0.3*on/48':x='iw/3-iw/zoom/3':y='ih/2-ih/zoom/2':d=1:s=384x256:fps=50" ;;
      *) echo "unknown motion $motion" >&2; exit 2 ;;
    esac
    scans "$src-$motion" -loop 1 -r 50 -i "$input" -- "$filter"
    [ "$motion" = pan ] && stills "$src-$motion" 5
    if [ "$motion" = noisy ]; then # nothing moves: still, made by fields or whole
      n=${#sources[@]}
      sources[n - 3]="$src-$motion-t still"
      sources[n - 2]="$src-$motion-b still"
      sources[n - 1]="$src-$motion-p still-p"
    fi
  done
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

rows=$dir/rows.tsv
: > "$rows"
for entry in "${sources[@]}"; do
  read -r name scan <<< "$entry"
  src=$dir/$name.y4m
  makers="write-420 ffmpeg-whole"
  case $scan in p|still-p) interlaced=--progressive ;;
    *) interlaced=--interlaced; makers="write-420 ffmpeg-fields ffmpeg-whole" ;; esac
  [ -z "${KEEP:-}" ] || cp "$src" "$KEEP/$name.y4m"
  for maker in $makers; do
    case $maker in
      write-420) "$quorvel" compare -q "$interlaced" --write-420 "$dir/m.y4m" "$src" > /dev/null ;;
      ffmpeg-fields) ff -i "$src" -vf scale=interl=1,format=yuv420p -f yuv4mpegpipe "$dir/m.y4m" ;;
      ffmpeg-whole) ff -i "$src" -vf format=yuv420p -f yuv4mpegpipe "$dir/m.y4m" ;;
    esac
    strip_tag "$dir/m.y4m" "$dir/s.y4m"
    [ -z "${KEEP:-}" ] || cp "$dir/s.y4m" "$KEEP/$name.$maker.420.y4m"
    "$quorvel" compare -q --json --original "$src" "$dir/s.y4m" > "$dir/r.json"
    # A still or interlaced clip's rows hold both spreads; a progressive
    # one's the progressive spread alone: the other from a second run.
    if grep -q '"scan": "progressive"' "$dir/r.json"; then
      "$quorvel" compare -q --json --interlaced --original "$src" "$dir/s.y4m" > "$dir/ri.json"
    else
      echo '{"settings": []}' > "$dir/ri.json"
    fi
    if [ -n "${JSONDIR:-}" ]; then
      cp "$dir/r.json" "$JSONDIR/$name.$maker.json"
      cp "$dir/ri.json" "$JSONDIR/$name.$maker.other.json"
    fi
    python3 - "$dir" "$name" "$maker" "$scan" >> "$rows" <<'PY'
import json, sys
d, name, maker, scan = sys.argv[1:5]
r = json.load(open(f"{d}/r.json"))
det = r["detection"]
scan = "still" if scan.startswith("still") else scan
read = {"progressive": "p", "still": "still"}.get(det["reading"], {"top": "t", "bottom": "b"}.get(det["fieldOrder"], "i"))
# An exact rebuild's PSNR is infinite, null in JSON (a grey picture's every
# setting): no setting beats it.
psnr = lambda x: float("inf") if x["trueChromaPsnr"] is None else x["trueChromaPsnr"]
best = max(psnr(x) for x in r["settings"] + json.load(open(f"{d}/ri.json"))["settings"])
rec = r["settings"][0]
short = 0.0 if psnr(rec) == best else best - psnr(rec)
print("\t".join([name, maker, scan, read, " ".join(rec["options"]), f"{psnr(rec):.2f}", f"{best:.2f}", f"{short:.2f}"]))
PY
  done
done

[ -n "${ROWS:-}" ] && cp "$rows" "$ROWS"
python3 - "$rows" <<'PY'
import sys
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1])]
print("| clip | 4:2:0 made by | scan | read as | recommended | its true PSNR | best true PSNR | short by |")
print("|---|---|---|---|---|---:|---:|---:|")
for r in rows:
    print(f"| {r[0]} | {r[1]} | {r[2]} | {r[3]} | `{r[4]}` | {r[5]} dB | {r[6]} dB | {r[7]} dB |")
n = len(rows)
short = [float(r[7]) for r in rows]
within = sum(s <= 0.10 for s in short)
right = sum(r[2] == r[3] for r in rows)
print()
print(f"{n} streams: scan read right on {right}; within 0.10 dB of the best on {within}"
      f" ({100 * within / max(n, 1):.1f}%); within 0.30 dB on {sum(s <= 0.30 for s in short)};"
      f" the largest miss {max(short, default=0):.2f} dB.")
PY
