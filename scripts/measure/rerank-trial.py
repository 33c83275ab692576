#!/usr/bin/env python3
"""Whether the figures a report gives could rank the advice better.

Reads the reports compare-agreement.sh keeps with JSONDIR (NAME.MAKER.json
and NAME.MAKER.other.json, made with --original so every setting carries
its true chroma PSNR), one folder per set. Prints, per set:

- now: streams whose advice is within 0.10 dB / 0.30 dB of the best of
  every setting under both spreads;
- top two: the same, had the better of the report's first two settings
  been picked (what any re-ranking of the first two could reach);
- spread: had the best setting of the advised spread been picked (what a
  perfect ranking within the spread could reach);
- learned: the advice turned to the second setting wherever a least-squares
  fit, made on every other set, foretells that it is truly better by more
  than MARGIN dB (default 0.1). The fit reads only the report's figures:
  both settings' luma and chroma stand-in gains, the chroma's share of fine
  detail, the scan, and which of vertical method, horizontal pass and rule
  the two settings differ in.

  python3 scripts/measure/rerank-trial.py [--margin DB] SET_DIR ...
"""
import argparse
import glob
import json
import math
import os


def load_set(folder):
    """Yields (report, every setting of both spreads) per stream."""
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        if path.endswith(".other.json"):
            continue
        report = json.load(open(path))
        if "trueChromaPsnr" not in report["settings"][0]:
            continue
        settings = list(report["settings"])
        other = path[: -len(".json")] + ".other.json"
        if os.path.exists(other):
            settings += json.load(open(other))["settings"]
        yield report, settings


def psnr(setting):
    """True chroma PSNR; the reports write null for an exact rebuild."""
    value = setting["trueChromaPsnr"]
    return math.inf if value is None else value


def short(best, value):
    return 0.0 if value == best else best - value


def gain(setting, key):
    return setting[key] or 0.0


def features(report, second, first):
    fine = math.log(max(report["chromaFineDetail"], 0.05))
    luma = gain(second, "lumaGain") - gain(first, "lumaGain")
    chroma = gain(second, "chromaGain") - gain(first, "chromaGain")
    vertical = [float(second["vertical"] == v) - float(first["vertical"] == v) for v in (0, 1, 3)]
    horizontal = float(second["horizontal"]) - float(first["horizontal"])
    rule = float(second["rule"] == "interlaced") - float(first["rule"] == "interlaced")
    interlaced = float(report["scan"] == "interlaced")
    return ([1.0, luma, chroma, luma * fine, chroma * fine, fine, interlaced, horizontal,
             rule, horizontal * fine] + vertical + [v * fine for v in vertical])


def solve(rows, targets, ridge=1e-6):
    """Least squares by the normal equations (a handful of columns)."""
    n = len(rows[0])
    a = [[sum(r[i] * r[j] for r in rows) + (ridge if i == j else 0.0) for j in range(n)]
         for i in range(n)]
    b = [sum(r[i] * t for r, t in zip(rows, targets)) for i in range(n)]
    for c in range(n):
        p = max(range(c, n), key=lambda i: abs(a[i][c]))
        a[c], a[p], b[c], b[p] = a[p], a[c], b[p], b[c]
        for i in range(c + 1, n):
            f = a[i][c] / a[c][c]
            a[i] = [x - f * y for x, y in zip(a[i], a[c])]
            b[i] -= f * b[c]
    w = [0.0] * n
    for c in reversed(range(n)):
        w[c] = (b[c] - sum(a[c][j] * w[j] for j in range(c + 1, n))) / a[c][c]
    return w


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--margin", type=float, default=0.1)
    parser.add_argument("sets", nargs="+", metavar="SET_DIR")
    args = parser.parse_args()
    if len(args.sets) < 2:
        parser.error("the fit leaves each set out in turn: name two sets or more")

    sets = {}
    for folder in args.sets:
        streams = []
        for report, settings in load_set(folder):
            best = max(psnr(s) for s in settings)
            first = report["settings"][0]
            second = report["settings"][1] if len(report["settings"]) > 1 else first
            in_spread = max(psnr(s) for s in settings if s["spread"] == first["spread"])
            lead = short(psnr(second), psnr(first)) if psnr(second) >= psnr(first) \
                else -short(psnr(first), psnr(second))
            streams.append(dict(
                x=features(report, second, first),
                gain=max(-1.0, min(1.0, lead)),
                short_first=short(best, psnr(first)),
                short_second=short(best, psnr(second)),
                short_spread=short(best, in_spread)))
        sets[folder] = streams

    def counts(shorts):
        return sum(s <= 0.1 + 1e-9 for s in shorts), sum(s <= 0.3 + 1e-9 for s in shorts)

    print("set streams | now | top two | spread | learned (within 0.10 / within 0.30)")
    total = [0] * 9
    for folder, streams in sets.items():
        training = [s for f, other in sets.items() if f != folder for s in other]
        w = solve([s["x"] for s in training], [s["gain"] for s in training])
        learned = [s["short_second"] if sum(a * b for a, b in zip(w, s["x"])) > args.margin
                   else s["short_first"] for s in streams]
        figures = (counts([s["short_first"] for s in streams])
                   + counts([min(s["short_first"], s["short_second"]) for s in streams])
                   + counts([s["short_spread"] for s in streams]) + counts(learned))
        total = [t + v for t, v in zip(total, (len(streams),) + figures)]
        print(f"{folder} {len(streams)} | " + " | ".join(
            f"{figures[i]} / {figures[i + 1]}" for i in range(0, 8, 2)))
    print(f"all {total[0]} | " + " | ".join(f"{total[i]} / {total[i + 1]}" for i in range(1, 9, 2)))


if __name__ == "__main__":
    main()
