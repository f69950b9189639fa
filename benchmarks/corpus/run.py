#!/usr/bin/env python3
"""Whole-process corpus benchmark of tarvex-cli against rsvg-convert and resvg.

Runs on the corpus that fetch.sh builds (icons/ and large/ of its folder):

  per-file  one process per file: tarvex-cli against rsvg-convert (and, with
            --base, an earlier tarvex-cli);
  folder    one process for the whole folder: tarvex-cli (with -j 1 and -j N
            when it knows -j) against @resvg/resvg-js in one Node process;
  pixels    the share of differing pixels (ImageMagick compare, fuzz 10 %)
            of tarvex-cli and of resvg against rsvg-convert, on a sample.

Figures per run: wall time, CPU time (user + sys) and peak memory (largest
resident set of any one process). Per-file runs read the kernel's figures
for each child with wait4, the same ones GNU time prints, without a wrapper
process per file; folder runs go through GNU time -v. Every run counts the
PNG files written and lists the files that failed. Per-file runs also list
the files on which tarvex-cli's peak memory is above rsvg-convert's, with
both figures (--memory-table: every file).

400 %: tarvex-cli --scale 400 where it takes any percentage, else --size WxH
from its own 100 % output times four; rsvg-convert -z 4; resvg zoom 4.
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def png_size(path):
    """Width and height from a PNG's IHDR, or None when it is not a PNG."""
    try:
        with open(path, 'rb') as f:
            head = f.read(24)
    except OSError:
        return None
    if len(head) < 24 or head[:8] != b'\x89PNG\r\n\x1a\n':
        return None
    return struct.unpack('>II', head[16:24])


def run_child(argv):
    """Runs one process; returns (exit status, wall s, cpu s, peak RSS KiB)."""
    # posix_spawn: about half the start-up cost of subprocess.Popen, which
    # would otherwise weigh on the fast runs.
    path = shutil.which(argv[0])
    actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter()
    pid = os.posix_spawn(path, argv, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    return os.waitstatus_to_exitcode(status), wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def run_timed(argv, log):
    """Runs one process under GNU time -v; returns (exit, wall, cpu, RSS KiB)."""
    with tempfile.NamedTemporaryFile('r', suffix='.time') as report:
        with open(log, 'wb') as out:
            code = subprocess.call(['/usr/bin/time', '-v', '-o', report.name] + argv,
                                   stdout=out, stderr=subprocess.STDOUT)
        text = report.read()
    def field(name):
        m = re.search(re.escape(name) + r':\s*(\S+)', text)
        return m.group(1) if m else '0'
    wall_text = field('Elapsed (wall clock) time (h:mm:ss or m:ss)')
    wall = 0.0
    for part in wall_text.split(':'):
        wall = wall * 60 + float(part)
    cpu = float(field('User time (seconds)')) + float(field('System time (seconds)'))
    return code, wall, cpu, int(field('Maximum resident set size (kbytes)'))


class Result:
    def __init__(self, corpus, scale, mode, tool):
        self.corpus, self.scale, self.mode, self.tool = corpus, scale, mode, tool
        self.wall = self.cpu = 0.0
        self.rss = 0
        self.done = 0
        self.total = 0
        self.failed = []
        self.rss_of = {}  # peak RSS KiB per file (one process per file)

    def add(self, wall, cpu, rss, name=None):
        self.wall += wall
        self.cpu += cpu
        self.rss = max(self.rss, rss)
        if name is not None:
            self.rss_of[name] = rss


def count_outputs(result, names, dest):
    result.total = len(names)
    for name in names:
        if png_size(os.path.join(dest, name[:-4] + '.png')):
            result.done += 1
        else:
            result.failed.append(name)


def cli_help(cli):
    return subprocess.run([cli, '--help'], capture_output=True, text=True).stdout


def takes_any_scale(cli):
    """Whether the program accepts --scale 400 (older ones take five values)."""
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, 'a.svg'), 'w') as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="2" height="2"/>')
        code = subprocess.call([cli, '--scale', '400', '--dest', os.path.join(d, 'out'), d],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return code == 0 and png_size(os.path.join(d, 'out', 'a.png')) == (8, 8)


def takes_jobs(cli):
    return re.search(r'(^|[\s[])-j\b', cli_help(cli)) is not None


def scale_args(cli, any_scale, scale, name, sizes):
    if scale == 100:
        return []
    if any_scale:
        return ['--scale', str(scale)]
    w, h = sizes[name]
    return ['--size', '%dx%d' % (w * scale // 100, h * scale // 100)]


def per_file(args, corpus, names, scale, out, sizes, tools):
    # The tools take turns file by file, so that other load on the machine
    # weighs on all of them alike.
    src = os.path.join(args.corpus, corpus)
    results, dests = [], []
    for tool, _, _ in tools:
        results.append(Result(corpus, scale, 'per file', tool))
        dests.append(os.path.join(out, '%s-%d-%s' % (corpus, scale, tool)))
        shutil.rmtree(dests[-1], ignore_errors=True)
        os.makedirs(dests[-1])
    for name in names:
        for (tool, cli, any_scale), r, dest in zip(tools, results, dests):
            if tool == 'rsvg-convert':
                argv = ['rsvg-convert'] + (['-z', str(scale / 100)] if scale != 100 else [])
                argv += ['-o', os.path.join(dest, name[:-4] + '.png'), os.path.join(src, name)]
            else:
                argv = [cli] + scale_args(cli, any_scale, scale, name, sizes)
                argv += ['--dest', dest, src, name]
            _, wall, cpu, rss = run_child(argv)
            r.add(wall, cpu, rss, name)
    for r, dest in zip(results, dests):
        count_outputs(r, names, dest)
        print_result(r)
    by_tool = {r.tool: r for r in results}
    print_ratio(by_tool['tarvex-cli'], by_tool['rsvg-convert'])
    print_memory_above(by_tool['tarvex-cli'], by_tool['rsvg-convert'], names, args.memory_table)
    if 'base tarvex-cli' in by_tool:
        print_ratio(by_tool['tarvex-cli'], by_tool['base tarvex-cli'])
    return results


def folder(args, corpus, names, scale, out, sizes, cli, any_scale, jobs_list):
    results = []
    src = os.path.join(args.corpus, corpus)
    runs = [('tarvex-cli -j %d' % j if j else 'tarvex-cli', j) for j in jobs_list]
    runs.append(('resvg-js (node)', None))
    for tool, jobs in runs:
        r = Result(corpus, scale, 'one process', tool)
        dest = os.path.join(out, '%s-%d-folder-%s' % (corpus, scale, re.sub(r'\W+', '', tool)))
        shutil.rmtree(dest, ignore_errors=True)
        os.makedirs(dest)
        log = dest + '.log'
        if tool.startswith('resvg'):
            # A panic in the renderer aborts the process: go on from the file after it.
            argv = ['node', os.path.join(HERE, 'resvg-folder.js'), os.path.join(args.corpus, 'node'),
                    src, dest, str(scale / 100)]
            first, processes, crashed = None, 0, []
            while True:
                code, *figures = run_timed(argv + ([first] if first else []), log + str(processes))
                r.add(*figures)
                processes += 1
                begun = [l[6:].rstrip('\n') for l in open(log + str(processes - 1)) if l.startswith('BEGIN ')]
                if code == 0 or not begun or begun[-1] not in names:
                    break
                crashed.append(begun[-1])
                later = [n for n in names if n > begun[-1]]
                if not later:
                    break
                first = later[0]
            if crashed:
                r.tool += ' (%d processes; crashed on %s)' % (processes, ', '.join(crashed))
        else:
            jobs_args = ['-j', str(jobs)] if jobs else []
            if scale == 100 or any_scale:
                argv = [cli] + jobs_args + scale_args(cli, any_scale, scale, None, sizes)
                r.add(*run_timed(argv + ['--dest', dest, src], log)[1:])
            else:
                # No free scale: one process per output size, each given its files.
                groups = {}
                for name in names:
                    groups.setdefault(tuple(scale_args(cli, False, scale, name, sizes)), []).append(name)
                for size_args, group in sorted(groups.items()):
                    r.add(*run_timed([cli] + jobs_args + list(size_args) + ['--dest', dest, src] + group,
                                     log)[1:])
                tool += ' (%d processes, one per size)' % len(groups)
                r.tool = tool
        count_outputs(r, names, dest)
        results.append(r)
        print_result(r)
    print_ratio(results[-2], results[-1])
    if len(results) == 3:
        print_ratio(results[1], results[0])
    return results


def diff_share(a, b):
    """(differing pixels, all pixels) of two PNGs over their common area, or
    the reason why they were not compared."""
    sa, sb = png_size(a), png_size(b)
    if not sa or not sb:
        return 'missing'
    if abs(sa[0] - sb[0]) > 2 or abs(sa[1] - sb[1]) > 2:
        return 'sizes differ by more than 2 pixels'
    w, h = min(sa[0], sb[0]), min(sa[1], sb[1])
    crop = '[%dx%d+0+0]' % (w, h)
    p = subprocess.run(['compare', '-metric', 'AE', '-fuzz', '10%', a + crop, b + crop, 'null:'],
                       capture_output=True, text=True)
    m = re.match(r'\s*([0-9.e+]+)', p.stderr)
    if not m:
        # Mostly ImageMagick's pixel cache limits (its policy.xml) on the largest images.
        return 'too large for compare' if 'cache resources' in p.stderr else 'compare failed'
    return int(float(m.group(1))), w * h


def pixels(corpus, names, scale, out, sample, tools):
    ref = os.path.join(out, '%s-%d-rsvg-convert' % (corpus, scale))
    step = max(1, len(names) // sample) if sample else 1
    picked = names[::step][:sample] if sample else names
    lines = []
    for tool, dest in tools:
        differ = total = compared = 0
        worst = []
        skipped = []
        for name in picked:
            png = name[:-4] + '.png'
            d = diff_share(os.path.join(dest, png), os.path.join(ref, png))
            if isinstance(d, str):
                skipped.append('%s (%s)' % (name, d))
                continue
            compared += 1
            differ += d[0]
            total += d[1]
            worst.append((d[0] / d[1], name))
        worst.sort(reverse=True)
        share = 100.0 * differ / total if total else 0.0
        lines.append('%-6s %4d %% %-22s vs rsvg-convert: %3d of %3d files compared, %.3f %% of pixels differ;'
                     ' worst %s' % (corpus, scale, tool, compared, len(picked), share,
                                    ', '.join('%s %.1f %%' % (n, 100 * s) for s, n in worst[:3])))
        print(lines[-1], flush=True)
        if skipped:
            print('       not compared: ' + ', '.join(skipped), flush=True)
    return lines


def print_result(r):
    print('%-6s %4d %% %-12s %-34s %4d/%-4d wall %8.2f s  cpu %8.2f s  peak %8.1f MiB' % (
        r.corpus, r.scale, r.mode, r.tool, r.done, r.total, r.wall, r.cpu, r.rss / 1024.0), flush=True)
    if r.failed:
        print('       failed: ' + ', '.join(r.failed[:20]) + (' ...' if len(r.failed) > 20 else ''), flush=True)


def print_memory_above(r, ref, names, table):
    """The files on which r's process took more memory than ref's (both
    written, ref's output counted only where it wrote one), or every file
    with `table`."""
    above = [n for n in names if n not in ref.failed and r.rss_of.get(n, 0) > ref.rss_of.get(n, 0)]
    print('%-6s %4d %% %-12s peak memory of %s above %s on %d of %d files%s' % (
        r.corpus, r.scale, '', r.tool, ref.tool, len(above), len(names) - len(ref.failed),
        ':' if above or table else ''), flush=True)
    if above or table:
        print('       %-44s %12s %12s' % ('', r.tool[:12], ref.tool[:12]), flush=True)
    for n in (names if table else above):
        a, b = r.rss_of.get(n, 0) / 1024.0, ref.rss_of.get(n, 0) / 1024.0
        print('       %-44s %8.1f MiB %8.1f MiB%s%s' % (
            n, a, b, '  (%s wrote nothing)' % ref.tool if n in ref.failed else '',
            '  above' if table and n in above else ''), flush=True)


def print_ratio(r, ref):
    """How many times less wall time, CPU time and peak memory r took than ref."""
    def q(a, b):
        return b / a if a > 0 else float('inf')
    print('%-6s %4d %% %-12s %s against %s: %.2fx faster (wall), %.2fx less CPU, peak memory %.2fx of it' % (
        r.corpus, r.scale, '', r.tool, ref.tool, q(r.wall, ref.wall), q(r.cpu, ref.cpu),
        r.rss / ref.rss if ref.rss else 0), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--corpus', default=os.path.join(os.environ.get('TMPDIR', '/tmp'), 'tarvex-corpus'))
    parser.add_argument('--cli', default=os.path.join(ROOT, 'build', 'bin', 'tarvex-cli'))
    parser.add_argument('--base', help='an earlier tarvex-cli, run beside the current one per file')
    parser.add_argument('--out', help='keep the PNG files here (default a temporary folder)')
    parser.add_argument('--sets', default='icons,large')
    parser.add_argument('--scales', default='100,400')
    parser.add_argument('--modes', default='per-file,folder,pixels')
    parser.add_argument('--jobs', type=int, default=os.cpu_count(),
                        help='N of the -j N folder run (default the core count)')
    parser.add_argument('--memory-table', action='store_true',
                        help='per-file peak memory of every file, not only those above rsvg-convert')
    parser.add_argument('--sample', type=int, default=40, help='files per set in the pixel comparison')
    args = parser.parse_args()
    args.corpus = os.path.abspath(args.corpus)
    for tool in ('rsvg-convert', 'compare', 'node', '/usr/bin/time'):
        if not shutil.which(tool):
            sys.exit('needs %s (see benchmarks/corpus/README.md)' % tool)
    if not os.path.isfile(args.cli):
        sys.exit('no tarvex-cli at %s' % args.cli)
    if not os.path.isdir(os.path.join(args.corpus, 'icons')):
        sys.exit('no corpus in %s: run benchmarks/corpus/fetch.sh first' % args.corpus)

    out = args.out or tempfile.mkdtemp(prefix='corpus-out-')
    os.makedirs(out, exist_ok=True)
    modes = args.modes.split(',')
    any_scale = takes_any_scale(args.cli)
    jobs = takes_jobs(args.cli)
    tools = [('tarvex-cli', args.cli, any_scale), ('rsvg-convert', None, None)]
    if args.base:
        tools.insert(1, ('base tarvex-cli', args.base, takes_any_scale(args.base)))
    print('cores: %d   load average: %s   tarvex-cli: %s (--scale 400: %s, -j: %s)' % (
        os.cpu_count(), ' '.join('%.2f' % x for x in os.getloadavg()), args.cli,
        'yes' if any_scale else 'no, --size per file', 'yes' if jobs else 'no'), flush=True)
    if args.base:
        print('base: %s' % args.base, flush=True)

    try:
        for corpus in args.sets.split(','):
            src = os.path.join(args.corpus, corpus)
            names = sorted(n for n in os.listdir(src) if n.lower().endswith('.svg'))
            print('\n%s: %d files in %s' % (corpus, len(names), src), flush=True)
            # Document sizes (for --size at other scales) from a 100 % run.
            sizes = {}
            if not any_scale or (args.base and not takes_any_scale(args.base)):
                probe = os.path.join(out, '%s-sizes' % corpus)
                subprocess.call([args.cli, '--dest', probe, src], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
                sizes = {n: png_size(os.path.join(probe, n[:-4] + '.png')) or (1, 1) for n in names}
            for scale in (int(s) for s in args.scales.split(',')):
                if 'per-file' in modes:
                    per_file(args, corpus, names, scale, out, sizes, tools)
                if 'folder' in modes:
                    jobs_list = [1, args.jobs] if jobs else [None]
                    folder(args, corpus, names, scale, out, sizes, args.cli, any_scale, jobs_list)
                if 'pixels' in modes and 'per-file' in modes:
                    compared = [('tarvex-cli', os.path.join(out, '%s-%d-tarvex-cli' % (corpus, scale)))]
                    if 'folder' in modes:
                        compared.append(('resvg-js', os.path.join(out, '%s-%d-folder-resvgjsnode' % (corpus, scale))))
                    if args.base:
                        compared.append(('base tarvex-cli', os.path.join(out, '%s-%d-base tarvex-cli' % (corpus, scale))))
                    pixels(corpus, names, scale, out, args.sample, compared)
    finally:
        if not args.out:
            shutil.rmtree(out, ignore_errors=True)


if __name__ == '__main__':
    main()
