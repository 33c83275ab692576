#!/usr/bin/env python3
"""Whether weighing the luma stand-in's errors block by block ranks better.

The estimate weighs the luma stand-in's errors by one factor per frame (or
per part of a frame that moves, and its still rest): how much the stream's
own chroma changes from line to line against how much the stand-in's 4:2:0
does. This trial asks whether finer weights would rank the settings better:
one weight per block of 16x16 pixels, the block's chroma detail over the
stand-in's there, to the power ALPHA (0: unweighed).

It reads a set made by compare-agreement.sh with KEEP=CLIPS and
JSONDIR=REPORTS (the reports made with --original carry every setting's
true chroma PSNR). For each stream it makes a luma stand-in the way the
stream's chroma was truly made, a knowledge the estimate does not have:
the luma softened [1 2 1] / 4 across and down (down within each field
where the chroma was made field by field), taken as both chroma planes of a
4:4:4 clip, and made 4:2:0 by the stream's own maker (`compare
--write-420`, ffmpeg by fields, ffmpeg whole). Every setting of the report
is run on it by `quorvel`, and the rebuilt chroma's squared error against
the softened luma is summed per block. The settings are then ranked by the
sum, weighted per block, and the first is judged against the best true
PSNR of every setting under both spreads. No rule of the advice applies,
nor the chroma stand-in: the figures say what the weights alone change.

Prints, for the advice as the reports give it and for each ALPHA, the
streams within 0.10 dB and 0.30 dB, the largest miss, and a line per maker
and scan. Needs numpy and ffmpeg.

  python3 scripts/measure/block-weight-trial.py BUILD_DIR CLIPS REPORTS [ALPHA ...]
"""
import collections
import glob
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

BLOCK = 8  # samples of the 4:2:0 chroma planes; 16 pixels of the frame
ALPHAS = [0.0, 0.5, 1.0]


def read_y4m(path):
    """The header line and the frames (Y, Cb, Cr) of an 8-bit YUV4MPEG2 file."""
    data = open(path, "rb").read()
    end = data.index(b"\n")
    header = data[:end].decode()
    words = header.split()
    width = int(next(w for w in words if w[0] == "W")[1:])
    height = int(next(w for w in words if w[0] == "H")[1:])
    colour = next((w for w in words if w[0] == "C"), "C420")
    cw, ch = (width, height) if colour.startswith("C444") else ((width + 1) // 2, (height + 1) // 2)
    frames, pos = [], end + 1
    while pos < len(data):
        pos = data.index(b"\n", pos) + 1
        planes = []
        for w, h in ((width, height), (cw, ch), (cw, ch)):
            planes.append(np.frombuffer(data, np.uint8, w * h, pos).reshape(h, w))
            pos += w * h
        frames.append(tuple(planes))
    return header, frames


def write_y4m(path, header, frames):
    with open(path, "wb") as f:
        f.write((header + "\n").encode())
        for planes in frames:
            f.write(b"FRAME\n")
            for p in planes:
                f.write(p.astype(np.uint8).tobytes())


def softened(y, by_fields):
    """[1 2 1] / 4 across, then down (within each field when by_fields)."""
    p = np.pad(y.astype(np.float64), ((0, 0), (1, 1)), mode="edge")
    across = (p[:, :-2] + 2 * p[:, 1:-1] + p[:, 2:]) / 4

    def down(a):
        q = np.pad(a, ((1, 1), (0, 0)), mode="edge")
        return (q[:-2] + 2 * q[1:-1] + q[2:]) / 4

    if not by_fields:
        return down(across)
    out = np.empty_like(across)
    for field in (0, 1):
        out[field::2] = down(across[field::2])
    return out


def block_sums(a, size):
    h, w = a.shape[0] // size, a.shape[1] // size
    return a[: h * size, : w * size].reshape(h, size, w, size).sum(axis=(1, 3))


def detail(plane):
    """Squared differences to the next line and the next column."""
    c = plane.astype(np.float64)
    d = np.zeros_like(c)
    d[:-1] += (c[1:] - c[:-1]) ** 2
    d[:, :-1] += (c[:, 1:] - c[:, :-1]) ** 2
    return d


def make_420(quorvel, maker, interlaced, source, out):
    if maker == "write-420":
        scan = "--interlaced" if interlaced else "--progressive"
        subprocess.run([quorvel, "compare", "-q", scan, "--write-420", out, source], check=True,
                       stdout=subprocess.DEVNULL)
    else:
        vf = "scale=interl=1,format=yuv420p" if maker == "ffmpeg-fields" else "format=yuv420p"
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", source, "-vf", vf, "-f",
                        "yuv4mpegpipe", out], check=True)


def true_psnr(setting):
    """An exact rebuild's PSNR is infinite, null in JSON: no setting beats it."""
    psnr = setting["trueChromaPsnr"]
    return float("inf") if psnr is None else psnr


def stream_figures(quorvel, clips, reports, name, maker, tmp):
    """Per setting of the report: its true PSNR and its block errors; the
    blocks' chroma detail and stand-in detail."""
    report = json.load(open(os.path.join(reports, f"{name}.{maker}.json")))
    other = json.load(open(os.path.join(reports, f"{name}.{maker}.other.json")))["settings"]
    interlaced = not name.endswith("-p")
    header, frames = read_y4m(os.path.join(clips, f"{name}.y4m"))
    stand_in = [np.clip(np.rint(softened(y, interlaced and maker != "ffmpeg-whole")), 0, 255)
                for y, _, _ in frames]
    write_y4m(f"{tmp}/stand_in444.y4m", header, [(y, s, s) for (y, _, _), s in zip(frames, stand_in)])
    make_420(quorvel, maker, interlaced, f"{tmp}/stand_in444.y4m", f"{tmp}/stand_in420.y4m")
    _, made = read_y4m(f"{tmp}/stand_in420.y4m")
    _, stream = read_y4m(os.path.join(clips, f"{name}.{maker}.420.y4m"))
    stand_in_detail = 2 * sum(block_sums(detail(cb), BLOCK) for _, cb, _ in made)
    chroma_detail = sum(block_sums(detail(cb), BLOCK) + block_sums(detail(cr), BLOCK)
                        for _, cb, cr in stream)
    settings = []
    for s in report["settings"]:
        subprocess.run([quorvel, "-q"] + s["options"] + [f"{tmp}/stand_in420.y4m", f"{tmp}/out.y4m"],
                       check=True)
        _, rebuilt = read_y4m(f"{tmp}/out.y4m")
        errors = sum(block_sums((cb.astype(np.float64) - t) ** 2, 2 * BLOCK)
                     for (_, cb, _), t in zip(rebuilt, stand_in))
        settings.append((true_psnr(s), errors))
    return dict(best=max(true_psnr(s) for s in report["settings"] + other),
                advice=true_psnr(report["settings"][0]),
                settings=settings, chroma=chroma_detail, stand_in=stand_in_detail)


def weighted_pick(f, alpha):
    """The true PSNR of the setting whose weighted error is least. Blocks
    whose stand-in is flat take the frame's ratio."""
    flat = f["stand_in"] <= 1e-9
    whole = f["chroma"].sum() / max(f["stand_in"].sum(), 1e-9)
    ratio = np.where(flat, whole, f["chroma"] / np.maximum(f["stand_in"], 1e-9)) / max(whole, 1e-9)
    weights = ratio ** alpha
    return min(f["settings"], key=lambda s: float((s[1] * weights).sum()))[0]


def line(label, shorts):
    n = len(shorts)
    within = sum(s <= 0.10 + 1e-9 for s in shorts)
    close = sum(s <= 0.30 + 1e-9 for s in shorts)
    return (f"{label:24s} {within:4d} of {n} within 0.10 dB ({100 * within / max(n, 1):.1f} %), "
            f"{close} within 0.30 dB, {max(shorts, default=0):.2f} dB at worst")


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    build, clips, reports = sys.argv[1:4]
    alphas = [float(a) for a in sys.argv[4:]] or ALPHAS
    quorvel = os.path.join(build, "quorvel")
    shorts = collections.defaultdict(list)
    kinds = collections.defaultdict(lambda: collections.defaultdict(list))
    with tempfile.TemporaryDirectory() as tmp:
        for path in sorted(glob.glob(os.path.join(clips, "*.420.y4m"))):
            name, maker = os.path.basename(path)[: -len(".420.y4m")].rsplit(".", 1)
            f = stream_figures(quorvel, clips, reports, name, maker, tmp)
            picks = {"advice now": f["advice"]}
            picks.update({f"alpha {a:g}": weighted_pick(f, a) for a in alphas})
            scan = "still" if "-still" in name else name.rsplit("-", 1)[1]
            for label, truth in picks.items():
                short = 0.0 if truth == f["best"] else f["best"] - truth
                shorts[label].append(short)
                kinds[(maker, scan)][label].append(short)
    for label, s in shorts.items():
        print(line(label, s))
    print()
    for (maker, scan), by in sorted(kinds.items()):
        counts = ", ".join(f"{label} {sum(x <= 0.10 + 1e-9 for x in s)}" for label, s in by.items())
        print(f"{maker} {scan} ({len(next(iter(by.values())))}): {counts}")


if __name__ == "__main__":
    main()
