#!/usr/bin/env python3
"""Turns one benchmark run into bench/results/results.md and bench/results/chart.svg.

usage: python3 bench/report.py RAW_DIR OUT_DIR

RAW_DIR holds what bench/run.sh collected: zedbench.tsv (the DLL under Wine), peers.tsv (the
native peers), tool_peers.tsv (Python and nkf), byte_bench-x86_64.json and byte_bench-i386.json
(Google Benchmark, native), and about.txt (the machine and the commit). MB/s are 10^6 bytes of
input per second. The chart is written here as plain SVG; nothing beyond Python is needed.
"""

import argparse
import html
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corpus  # noqa: E402  (the cases, in their order)

LARGE, MEDIUM = '32M', '1M'
LABELS = {'64': '64 B', '1K': '1 KiB', '64K': '64 KiB', '1M': '1 MiB', '32M': '32 MiB'}
OK_CHECKS = ('plain', 'plain+python')
CONVERSIONS = [f'{corpus.NAMES[s]} -> {corpus.NAMES[d]}, Japanese' for s, d, _, _ in corpus.PAIRS]
ASCII_PASS = ([f'{corpus.NAMES[s]} -> {corpus.NAMES[d]}, ASCII' for s, d, _, _ in corpus.PAIRS] +
              ['KanjiToAscii, ASCII', 'KanaToKanji, ASCII', 'KCCheck, ASCII', 'KCCheckEx 000, ASCII'])
CRCONVERT = [c[0] for c in corpus.cases() if c[1] == 'Zed_CRConvert']
WIDTH_DOMAIN = ['KanaToKanji, half-width kana', 'KanjiToAscii, full-width ASCII', 'AsciiToKanji, ASCII']


def read_tsv(path):
    if not os.path.exists(path):
        return []
    lines = open(path, encoding='utf-8').read().splitlines()
    header = lines[0].split('\t')
    return [dict(zip(header, line.split('\t'))) for line in lines[1:] if line]


def mbps(row):
    median = float(row['median_s'])
    return int(row['in_bytes']) / median / 1e6 if median > 0 else None


def first_mbps(row):
    first = float(row['first_s'])
    return int(row['in_bytes']) / first / 1e6 if first > 0 else None


def read_gbench(path):
    """{(case, size): MB/s or an error text}."""
    if not os.path.exists(path):
        return None
    results = {}
    for b in json.load(open(path)).get('benchmarks', []):
        case, _, size = b['name'].rpartition('/')
        if b.get('error_occurred'):
            results[(case, size)] = b.get('error_message', 'error')
        elif 'bytes_per_second' in b:
            results[(case, size)] = b['bytes_per_second'] / 1e6
    return results


def fmt(x, digits=0):
    if x is None:
        return 'n/a'
    if isinstance(x, str):
        return x
    return f'{x:,.{digits}f}'


class Run:
    def __init__(self, raw):
        self.calls, self.limits = {}, {}
        self.host = []  # REALBuildString for 64 bytes, at the start and at the end
        self.beside = {}  # the same, timed right before each case's 64-byte call
        for row in read_tsv(os.path.join(raw, 'zedbench.tsv')):
            if row['what'] == 'call':
                self.calls[(row['id'], row['size'])] = row
            elif row['what'] == 'limit':
                self.limits[(row['id'], row['size'])] = row
            elif row['what'] == 'host' and row['size'] == '64' and row['id'].startswith('beside '):
                self.beside[row['id'][len('beside '):]] = row
            elif row['what'] == 'host' and row['size'] == '64':
                self.host.append(row)
            elif row['what'] == 'host':
                self.limits[('REALBuildString', row['size'])] = row
        self.peers = {}
        for name in ('peers.tsv', 'tool_peers.tsv'):
            for row in read_tsv(os.path.join(raw, name)):
                self.peers.setdefault((row['id'], row['size']), []).append(row)
        self.native = {arch: read_gbench(os.path.join(raw, f'byte_bench-{arch}.json')) for arch in ('x86_64', 'i386')}
        about = os.path.join(raw, 'about.txt')
        self.about = open(about).read().strip() if os.path.exists(about) else ''
        sizes = [s for s, _ in corpus.SIZES if any(k[1] == s for k in self.calls)]
        self.large = LARGE if LARGE in sizes else (sizes[-1] if sizes else LARGE)

    def ours(self, case, size=None):
        row = self.calls.get((case, size or self.large))
        return mbps(row) if row and row['check'] in OK_CHECKS else None

    def check(self, case, size=None):
        row = self.calls.get((case, size or self.large))
        return row['check'] if row else 'not run'

    def best_peer(self, case, size=None, only=None):
        """(name, MB/s) of the fastest peer that took the whole input, or (None, None)."""
        best = (None, None)
        for row in self.peers.get((case, size or self.large), []):
            if row['check'] != 'whole input' or (only and not row['peer'].startswith(only)):
                continue
            speed = mbps(row)
            if speed is not None and (best[1] is None or speed > best[1]):
                best = (row['peer'], speed)
        return best

    def limit(self, name, size=None):
        row = self.limits.get((name, size or self.large))
        return mbps(row) if row else None


def verdict(ok):
    return 'n/a' if ok is None else ('met' if ok else '**missed**')


def ratio(a, b):
    return a / b if a is not None and b else None


def targets(run):
    """Rows: (target, case, ours, first, peer name, peer MB/s, memcpy, ours/peer, ours/memcpy, needed, met)."""
    memcpy = run.limit('memcpy')
    rows = []

    def add(target, case, needed, ok_fn, peer=(None, None)):
        ours = run.ours(case)
        first = run.calls.get((case, run.large))
        first = first_mbps(first) if first and first['check'] in OK_CHECKS else None
        r_peer, r_mem = ratio(ours, peer[1]), ratio(ours, memcpy)
        ok = ok_fn(ours, r_peer, r_mem) if ours is not None else None
        rows.append((target, case, ours, first, peer[0], peer[1], memcpy, r_peer, r_mem, needed, ok))

    for case in CONVERSIONS:
        add('conversion', case, '>= 1,000 MB/s and >= 3x peer',
            lambda o, rp, rm: o >= 1000 and rp is not None and rp >= 3, run.best_peer(case))
    for case in ASCII_PASS + CRCONVERT:
        add('ASCII, detection, line ends', case, '>= 1/4 memcpy', lambda o, rp, rm: rm is not None and rm >= 0.25,
            run.best_peer(case))
    for case in WIDTH_DOMAIN:
        add('width in its domain', case, '>= 1,000 MB/s', lambda o, rp, rm: o >= 1000, run.best_peer(case))
    for case, peer in (('BASE64Encode, random', 'OpenSSL'), ('BASE64Decode, random', 'OpenSSL')):
        add('Base64', case, '>= 2x OpenSSL', lambda o, rp, rm: rp is not None and rp >= 2,
            run.best_peer(case, only=peer))
    add('URL', 'URLEncode, random', '>= 10x libcurl', lambda o, rp, rm: rp is not None and rp >= 10,
        run.best_peer('URLEncode, random', only='libcurl'))
    add('URL', 'URLDecode, random', '>= 3x libcurl', lambda o, rp, rm: rp is not None and rp >= 3,
        run.best_peer('URLDecode, random', only='libcurl'))
    return rows


def short_strings(run):
    """Per case at 64 bytes: (case, ns per call, calls/s, multiple of REALBuildString, met)."""
    # The smaller of the two figures: the stricter floor.
    floor = min(float(row['median_s']) for row in run.host) if run.host else None
    rows = []
    for case in (c[0] for c in corpus.cases()):
        row = run.calls.get((case, '64'))
        if not row or row['check'] not in OK_CHECKS:
            continue
        t = float(row['median_s'])
        # The floor timed right before the case where there is one, else the run's.
        beside = run.beside.get(case)
        base = float(beside['median_s']) if beside else floor
        multiple = t / base if base else None
        rows.append((case, t * 1e9, 1 / t, None if base is None else base * 1e9, multiple,
                     None if multiple is None else multiple <= 3))
    return floor, rows


def linearity(run):
    rows = []
    for case in (c[0] for c in corpus.cases()):
        a, b = run.calls.get((case, MEDIUM)), run.calls.get((case, LARGE))
        if not a or not b or a['check'] not in OK_CHECKS or b['check'] not in OK_CHECKS:
            continue
        per_a = float(a['median_s']) / int(a['in_bytes']) * 1e9
        per_b = float(b['median_s']) / int(b['in_bytes']) * 1e9
        rows.append((case, per_a, per_b, per_b / per_a, per_b / per_a <= 1.5))
    return rows


def table(header, rows):
    lines = ['| ' + ' | '.join(header) + ' |', '|' + '|'.join('---' if i == 0 else '--:' for i in range(len(header))) + '|']
    lines += ['| ' + ' | '.join(map(str, r)) + ' |' for r in rows]
    return '\n'.join(lines)


def markdown(run):
    out = ['# Benchmark results', '']
    out += ['One run of `sh bench/run.sh`, written by `bench/report.py`; the raw figures are in `raw/`.', '']
    if run.about:
        out += ['```', run.about, '```', '']
    out += [
        'Ours: `zedtext.dll` (32-bit MinGW build) called by `zedbench.exe` under Wine through the addresses it '
        'registered, as the host calls them, each result built by the host\'s "REALBuildString". Peers: native '
        'x86-64 in the same run on the same files. MB/s: 10^6 bytes of input per second, the median of several '
        'repeated calls on one file after a warm-up; "first call" is the first call on that file. memcpy is '
        'timed in the same Wine process as the DLL. Every result was checked before it was timed against the '
        'same call on the plain loops (built from the same sources, fast paths off) and, where the case names '
        'one, against the file Python\'s codecs made.', '']

    out += [f'## Targets ({LABELS.get(run.large, run.large)} files)', '']
    rows = []
    for (target, case, ours, first, peer, peer_mbps, memcpy, r_peer, r_mem, needed, ok) in targets(run):
        rows.append((case, fmt(ours), fmt(first), peer or '-', fmt(peer_mbps), fmt(memcpy), fmt(r_peer, 2),
                     fmt(r_mem, 2), needed, verdict(ok) if ours is not None else run.check(case)))
    out += [table(['operation', 'ours MB/s', 'first call MB/s', 'best peer', 'peer MB/s', 'memcpy MB/s',
                   'ours / peer', 'ours / memcpy', 'target', 'result'], rows), '']
    out += ['"ASCII" passes through the converters and the width functions that leave ASCII as it is; '
            'AsciiToKanji, which widens every ASCII byte, is held to the width target on ASCII text instead.', '']

    floor, rows = short_strings(run)
    out += ['## Short strings (64 bytes)', '']
    timed = ', '.join(f'{float(row["median_s"]) * 1e9:.1f} ns ({row["id"]})' for row in run.host)
    out += [f'One call of the host\'s "REALBuildString" for 64 bytes, timed at the start of the run and at its end: '
            f'{timed}. Its cost drifts with the state of the C runtime\'s heap, so it is timed again right before '
            'each case (the "REALBuildString" column), and each case is held to that. Target: a call of any '
            'function on a 64-byte string costs at most three times one call of "REALBuildString".', '']
    out += [table(['case', 'ns per call', 'calls/s', 'REALBuildString ns', 'x REALBuildString', 'result'],
                  [(c, fmt(ns, 1), fmt(cps), fmt(b, 1), fmt(m, 2), verdict(ok)) for c, ns, cps, b, m, ok in rows]), '']

    out += [f'## Linear growth ({LABELS[MEDIUM]} and {LABELS[LARGE]})', '']
    out += ['Target: the cost per byte of the 32 MiB file within 1.5 times that of the 1 MiB file.', '']
    limits = []
    for name in ('memcpy', 'REALBuildString'):
        a, b = run.limit(name, MEDIUM), run.limit(name, LARGE)
        if a and b:
            limits.append(f'{name} {1e3 / a:.3f} and {1e3 / b:.3f} ns/byte, ratio {a / b:.2f}')
    if limits:
        out += ['The same ratio for the limits in this process: ' + '; '.join(limits) + '. A 1 MiB file and its '
                'result stay in the processor\'s caches, a 32 MiB call touches main memory; a case that runs near '
                'memory speed shows the same step between the rungs.', '']
    out += [table(['case', f'ns/byte {LABELS[MEDIUM]}', f'ns/byte {LABELS[LARGE]}', 'ratio', 'result'],
                  [(c, fmt(a, 3), fmt(b, 3), fmt(r, 2), verdict(ok)) for c, a, b, r, ok in linearity(run)]), '']

    sizes = [s for s, _ in corpus.SIZES]
    out += ['## Every case at every size', '']
    out += ['Through the DLL: calls per second for 64 B and 1 KiB, MB/s above. Native: the same byte functions '
            f'built natively and timed with Google Benchmark, MB/s at {run.large}.', '']
    rows = []
    for case in (c[0] for c in corpus.cases()):
        cells = [case]
        for size in sizes:
            row = run.calls.get((case, size))
            if not row:
                cells.append('-')
            elif row['check'] not in OK_CHECKS:
                cells.append(row['check'])
            elif size in ('64', '1K'):
                cells.append(fmt(1 / float(row['median_s'])) + '/s')
            else:
                cells.append(fmt(mbps(row)))
        row = run.calls.get((case, run.large))
        cells.append(fmt(first_mbps(row)) if row and row['check'] in OK_CHECKS else '-')
        for arch in ('x86_64', 'i386'):
            native = run.native[arch]
            cells.append('not built' if native is None else fmt(native.get((case, run.large))))
        peer, speed = run.best_peer(case)
        cells.append(f'{fmt(speed)} ({peer})' if peer else '-')
        cells.append(run.check(case))
        rows.append(cells)
    large = LABELS.get(run.large, run.large)
    out += [table(['case'] + [LABELS[s] for s in sizes] + [f'first call {large}', f'native x86-64 {large}',
                                                         f'native i386 {large}', f'best peer {large}',
                                                         'checked against'], rows), '']

    out += ['## Peers', '']
    rows = []
    for (case, size), peer_rows in sorted(run.peers.items()):
        if size != run.large:
            continue
        for row in peer_rows:
            medium = next((r for r in run.peers.get((case, MEDIUM), []) if r['peer'] == row['peer']), None)
            rows.append((case, row['peer'], fmt(mbps(medium)) if medium and medium['check'] == 'whole input' else '-',
                         fmt(mbps(row)) if row['check'] == 'whole input' else row['check']))
    out += [table(['case', 'peer', f'{LABELS[MEDIUM]} MB/s', f'{LABELS[LARGE]} MB/s'], rows), '']

    out += ['## Limits', '']
    rows = []
    for name in ('memcpy', 'byte loop', 'memcpy into fresh memory', 'REALBuildString'):
        rows.append([f'{name} (Wine, 32-bit)'] + [fmt(run.limit(name, s)) for s in sizes])
    for name in ('memcpy', 'byte loop'):
        rows.append([f'{name} (native x86-64)'] +
                    [fmt(mbps(r[0])) if (r := run.peers.get((name, s))) else '-' for s in sizes])
    out += [table(['copy'] + [f'{LABELS[s]} MB/s' for s in sizes], rows), '']
    out += ['"REALBuildString" is the stand-in host\'s: it copies each result into a block of the C runtime\'s, '
            'which for a large result is freshly mapped memory each time, as the row above it shows. Every call '
            'through the DLL pays it once, so it bounds what any call that returns a large String can reach.', '']
    return '\n'.join(out)


def chart(run, path):
    """Horizontal bars on a log scale: ours and the best peer for each target operation."""
    items = [(case, run.ours(case), run.best_peer(case)) for case in
             CONVERSIONS + WIDTH_DOMAIN + ['BASE64Encode, random', 'BASE64Decode, random', 'URLEncode, random',
                                           'URLDecode, random', 'CRConvert LF -> CR LF', 'CRConvert CR LF -> LF',
                                           'KCCheck, ASCII', 'Shift_JIS -> EUC-JP, ASCII']]
    memcpy = run.limit('memcpy')
    left, bar, gap, width = 300, 11, 10, 560
    top = 50
    height = top + len(items) * (2 * bar + gap) + 60
    lo, hi = 1.0, 5.0  # 10 to 100,000 MB/s

    def x(v):
        v = min(max(v, 10 ** lo), 10 ** hi)
        return left + (math.log10(v) - lo) / (hi - lo) * width

    svg = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{left + width + 40}" height="{height}" '
           'font-family="sans-serif" font-size="12">',
           '<rect width="100%" height="100%" fill="white"/>',
           f'<text x="10" y="20" font-size="15" font-weight="bold">MB/s of input, {LABELS.get(run.large, run.large)} files, '
           'log scale</text>',
           f'<rect x="{left}" y="28" width="12" height="10" fill="#1f6fb4"/>'
           f'<text x="{left + 16}" y="37">ours (DLL under Wine)</text>'
           f'<rect x="{left + 170}" y="28" width="12" height="10" fill="#b0b0b0"/>'
           f'<text x="{left + 186}" y="37">best peer (native)</text>']
    axis_bottom = height - 40
    for p in range(int(lo), int(hi) + 1):
        gx = x(10 ** p)
        svg.append(f'<line x1="{gx:.1f}" y1="{top - 5}" x2="{gx:.1f}" y2="{axis_bottom}" stroke="#ddd"/>')
        svg.append(f'<text x="{gx:.1f}" y="{axis_bottom + 15}" text-anchor="middle">{10 ** p:,}</text>')
    for value, label, color in ((1000, '1,000 MB/s', '#2a2'), (memcpy, 'memcpy (Wine)', '#c33')):
        if value:
            gx = x(value)
            svg.append(f'<line x1="{gx:.1f}" y1="{top - 5}" x2="{gx:.1f}" y2="{axis_bottom}" stroke="{color}" '
                       'stroke-dasharray="4 3"/>')
            svg.append(f'<text x="{gx + 3:.1f}" y="{axis_bottom + 30}" fill="{color}">{label}</text>')
    y = top
    for case, ours, (peer, peer_mbps) in items:
        svg.append(f'<text x="{left - 8}" y="{y + bar + 4}" text-anchor="end">{html.escape(case)}</text>')
        for value, color, name in ((ours, '#1f6fb4', 'ours'), (peer_mbps, '#b0b0b0', peer)):
            if value:
                svg.append(f'<rect x="{left}" y="{y}" width="{x(value) - left:.1f}" height="{bar}" fill="{color}">'
                           f'<title>{html.escape(name or "")}: {value:,.0f} MB/s</title></rect>')
                svg.append(f'<text x="{x(value) + 4:.1f}" y="{y + bar - 1}" font-size="10">{value:,.0f}'
                           f'{" " + html.escape(name) if name and name != "ours" else ""}</text>')
            y += bar
        y += gap
    svg.append('</svg>')
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(svg) + '\n')


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter,
                                 usage='python3 bench/report.py RAW_DIR OUT_DIR')
    ap.add_argument('raw', metavar='RAW_DIR')
    ap.add_argument('out', metavar='OUT_DIR')
    args = ap.parse_args()
    raw, out = args.raw, args.out
    os.makedirs(out, exist_ok=True)
    run = Run(raw)
    with open(os.path.join(out, 'results.md'), 'w', encoding='utf-8') as f:
        f.write(markdown(run))
    chart(run, os.path.join(out, 'chart.svg'))


if __name__ == '__main__':
    main()
