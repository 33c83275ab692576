#!/usr/bin/env python3
"""What the advice's misses are, by kind.

Reads the reports compare-agreement.sh keeps with JSONDIR (NAME.MAKER.json
and NAME.MAKER.other.json, made with --original so every setting carries
its true chroma PSNR), any number of folders. A miss is a stream whose
recommended setting is more than 0.10 dB short of the best of every
setting under both spreads. Prints each kind of miss, most common first:
the scan read, how the 4:2:0 was made (the MAKER of the name), and the
setting recommended against the truly best one, each as vertical method
(H: horizontal pass on), rule (p, i; - for vertical 0, which has none) and
spread (p whole frames, i field by field); then how many streams and
misses there were, and how often the advised spread was the wrong one.

  python3 scripts/measure/miss-kinds.py [--top N] SET_DIR ...
"""
import argparse
import collections
import glob
import json
import os


def psnr(setting):
    value = setting['trueChromaPsnr']
    return float('inf') if value is None else value


def kind(setting):
    rule = (setting['rule'] or '-')[0]
    return 'v%d%s %s/%s' % (setting['vertical'], 'H' if setting['horizontal'] else '', rule,
                            setting['spread'][0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--top', type=int, default=25, help='kinds printed (default 25)')
    parser.add_argument('folders', nargs='+')
    args = parser.parse_args()
    kinds = collections.Counter()
    shortfalls = collections.defaultdict(list)
    streams = misses = wrong_spread = 0
    for folder in args.folders:
        for path in sorted(glob.glob(os.path.join(folder, '*.json'))):
            if path.endswith('.other.json'):
                continue
            with open(path) as f:
                report = json.load(f)
            settings = list(report['settings'])
            other = path[:-len('.json')] + '.other.json'
            if os.path.exists(other):
                with open(other) as f:
                    settings += json.load(f)['settings']
            streams += 1
            recommended = report['settings'][0]
            best = max(settings, key=psnr)
            short = 0.0 if psnr(best) == psnr(recommended) else psnr(best) - psnr(recommended)
            if short <= 0.1:
                continue
            misses += 1
            wrong_spread += best['spread'] != recommended['spread']
            maker = os.path.basename(path).split('.')[1]
            key = (report['scan'], maker, kind(recommended) + ' -> ' + kind(best))
            kinds[key] += 1
            shortfalls[key].append(short)
    for key, count in kinds.most_common(args.top):
        worst = max(shortfalls[key])
        median = sorted(shortfalls[key])[len(shortfalls[key]) // 2]
        print('%4d  %-11s %-13s %-26s median %.2f dB, worst %.2f dB' % ((count,) + key +
                                                                       (median, worst)))
    print('%d streams, %d misses over 0.10 dB, %d of them in the other spread' %
          (streams, misses, wrong_spread))


if __name__ == '__main__':
    main()
