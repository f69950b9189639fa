#!/usr/bin/env python3
"""Per-file comparison of tarvex-cli with rsvg-convert, one process per file.

Every file is converted by each tool in turn, --rounds times (the tools
alternating, so that other load on the machine weighs on all alike); each
file's time is the smallest of its rounds. Prints the sums (wall and CPU
time), the ratio, and the files where tarvex-cli gains least on
rsvg-convert, with their output size.

  python3 benchmarks/corpus/worst.py --scale 400 --worst 10
  python3 benchmarks/corpus/worst.py --base OLD/tarvex-cli   # a third column
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run import ROOT, png_size, run_child  # noqa: E402


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--corpus', default=os.path.join(os.environ.get('TMPDIR', '/tmp'), 'tarvex-corpus'))
    p.add_argument('--set', default='icons', help='icons or large')
    p.add_argument('--cli', default=os.path.join(ROOT, 'build', 'bin', 'tarvex-cli'))
    p.add_argument('--base', help='an earlier tarvex-cli, run beside the current one')
    p.add_argument('--scale', type=int, default=400)
    p.add_argument('--rounds', type=int, default=3)
    p.add_argument('--worst', type=int, default=10)
    p.add_argument('--csv', help='write every file\'s times (ms) and output size here')
    args = p.parse_args()

    src = os.path.join(args.corpus, args.set)
    names = sorted(n for n in os.listdir(src) if n.lower().endswith('.svg'))
    tools = [('tarvex', args.cli)] + ([('base', args.base)] if args.base else []) + [('rsvg', 'rsvg-convert')]
    out = tempfile.mkdtemp()
    try:
        best = {t: {n: (float('inf'), float('inf')) for n in names} for t, _ in tools}
        for _ in range(args.rounds):
            for name in names:
                for tool, cli in tools:
                    dest = os.path.join(out, tool)
                    if tool == 'rsvg':
                        argv = ['rsvg-convert'] + (['-z', str(args.scale / 100)] if args.scale != 100 else [])
                        argv += ['-o', os.path.join(dest, name[:-4] + '.png'), os.path.join(src, name)]
                        os.makedirs(dest, exist_ok=True)
                    else:
                        argv = [cli] + (['--scale', str(args.scale)] if args.scale != 100 else [])
                        argv += ['--dest', dest, src, name]
                    _, wall, cpu, _ = run_child(argv)
                    w, c = best[tool][name]
                    best[tool][name] = (min(w, wall), min(c, cpu))
        print('cores: %d, load average: %s' % (os.cpu_count(), open('/proc/loadavg').read().split()[:3]))
        print('%d files of %s at %d %%, best of %d rounds' % (len(names), args.set, args.scale, args.rounds))
        sums = {t: (sum(v[0] for v in best[t].values()), sum(v[1] for v in best[t].values())) for t, _ in tools}
        for tool, _ in tools:
            print('  %-7s wall %7.3f s   cpu %7.3f s' % (tool, *sums[tool]))
        for tool, _ in tools[:-1]:
            print('  rsvg / %s: wall %.2fx, cpu %.2fx' % (
                tool, sums['rsvg'][0] / sums[tool][0], sums['rsvg'][1] / sums[tool][1]))
        ratio = {n: best['rsvg'][n][0] / best['tarvex'][n][0] for n in names}
        print('worst %d by rsvg / tarvex wall time:' % args.worst)
        for n in sorted(names, key=lambda n: ratio[n])[:args.worst]:
            size = png_size(os.path.join(out, 'tarvex', n[:-4] + '.png')) or (0, 0)
            extra = ''
            if args.base:
                extra = '  base %7.2f ms' % (1000 * best['base'][n][0])
            print('  %5.2fx  tarvex %7.2f ms%s  rsvg %7.2f ms  %5d x %-5d %s' % (
                ratio[n], 1000 * best['tarvex'][n][0], extra, 1000 * best['rsvg'][n][0], size[0], size[1], n))
        if args.csv:
            with open(args.csv, 'w') as f:
                f.write('name,width,height,' + ','.join('%s_wall,%s_cpu' % (t, t) for t, _ in tools) + '\n')
                for n in names:
                    size = png_size(os.path.join(out, 'tarvex', n[:-4] + '.png')) or (0, 0)
                    f.write('%s,%d,%d,' % (n, *size) + ','.join(
                        '%.3f,%.3f' % (1000 * best[t][n][0], 1000 * best[t][n][1]) for t, _ in tools) + '\n')
    finally:
        shutil.rmtree(out, ignore_errors=True)


if __name__ == '__main__':
    main()
