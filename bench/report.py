#!/usr/bin/env python3
"""Turns one benchmark run into bench/results/results.md and bench/results/chart.svg.

usage: python3 bench/report.py RAW_DIR OUT_DIR

RAW_DIR holds what bench/run.sh collected: zedbench.tsv (the DLL under Wine), peers.tsv (the
native peers), tool_peers.tsv (Python and nkf), byte_bench-x86_64.json and byte_bench-i386.json
(Google Benchmark, native), makeup.tsv (what the Japanese texts are made of) and about.txt (the
machine and the commit). MB/s are 10^6 bytes of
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
DOCUMENT_TWINS = {row[0]: row[5] for row in corpus.document_cases()}
DOC_CONVERSIONS = [f'{corpus.NAMES[s]} -> {corpus.NAMES[d]}, documents' for s, d, _, _ in corpus.PAIRS]
# A 64-byte call's cost in calls of REALBuildString, and the step allowed between 1 MiB and 32 MiB.
SHORT_LIMIT, LINEAR_LIMIT = 1.5, 1.25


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
        self.raw = raw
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


def busy_machine(about):
    """A note when the load at the start was above a quarter of the cores, else ''."""
    load = next((line.split()[1] for line in about.splitlines() if line.startswith('load:')), None)
    cores = next((word for line in about.splitlines() if line.startswith('cpu:')
                  for word, after in zip(line.split(), line.split()[1:]) if after.startswith('cores')), None)
    try:
        load, cores = float(load), int(cores)
    except (TypeError, ValueError):
        return ''
    return f'load average {load:g} at the start on {cores} cores' if load > cores / 4 else ''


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
                     None if multiple is None else multiple <= SHORT_LIMIT))
    return floor, rows


def linearity(run):
    """Per case: MB/s at 1 MiB and 32 MiB, repeated and first call, each pair's ratio (the larger
    over the smaller) and whether both ratios are within LINEAR_LIMIT."""
    rows = []
    for case in (c[0] for c in corpus.cases()):
        a, b = run.calls.get((case, MEDIUM)), run.calls.get((case, LARGE))
        if not a or not b or a['check'] not in OK_CHECKS or b['check'] not in OK_CHECKS:
            continue
        ra, rb, fa, fb = mbps(a), mbps(b), first_mbps(a), first_mbps(b)
        if not (ra and rb and fa and fb):
            continue
        step, first_step = max(ra, rb) / min(ra, rb), max(fa, fb) / min(fa, fb)
        rows.append((case, ra, rb, step, fa, fb, first_step, step <= LINEAR_LIMIT and first_step <= LINEAR_LIMIT))
    return rows


def makeup_rows(raw):
    rows, notes = [], []
    path = os.path.join(raw, 'makeup.tsv')
    if not os.path.exists(path):
        return rows, notes
    lines = open(path, encoding='utf-8').read().splitlines()
    header = lines[0].split('\t')
    for line in lines[1:]:
        if line.startswith('#'):
            notes.append(line.lstrip('# '))
        elif line:
            rows.append(dict(zip(header, line.split('\t'))))
    return rows, notes


def document_targets(run):
    """Rows: (operation, ours MB/s, first call MB/s, what it is held to, the bound measured, target, met)."""
    memcpy = run.limit('memcpy')
    rows = []

    def first(case):
        row = run.calls.get((case, run.large))
        return first_mbps(row) if row and row['check'] in OK_CHECKS else None

    def add(case, target, ok, bound):
        ours = run.ours(case)
        rows.append((case, ours, first(case), bound if ours is not None else run.check(case), target,
                     None if ours is None else ok(ours)))

    for i, case in enumerate(DOC_CONVERSIONS):
        floor = 2500 if i < 2 else 1500
        name, peer = run.best_peer(case)
        r = ratio(run.ours(case), peer)
        add(case, f'>= {floor:,} MB/s and >= 4x best peer', lambda o, f=floor, r=r: o >= f and r is not None and r >= 4,
            f'{fmt(run.ours(case))} MB/s; {fmt(r, 2)}x {name or "no peer"} ({fmt(peer)})')
    for case in ('KanjiToAscii, documents, full-width ASCII', 'AsciiToKanji, documents',
                 'KanaToKanji, documents, half-width kana'):
        add(case, '>= 1,500 MB/s', lambda o: o >= 1500, f'{fmt(run.ours(case))} MB/s')
    for case, peer_case, need in (('URLEncode, random', 'URLEncode, random', 10),
                                  ('URLEncode, documents Shift_JIS', 'URLEncode, documents Shift_JIS', 10),
                                  ('URLDecode, random', 'URLDecode, random', 3),
                                  ('URLDecode, documents Shift_JIS', 'URLDecode, documents Shift_JIS', 3)):
        _, peer = run.best_peer(peer_case, only='libcurl')
        r = ratio(run.ours(case), peer)
        add(case, f'>= {need}x libcurl', lambda o, r=r, n=need: r is not None and r >= n,
            f'{fmt(r, 2)}x libcurl ({fmt(peer)})')
    for case in [c for c in DOCUMENT_TWINS if c.startswith('CRConvert')]:
        r = ratio(run.ours(case), memcpy)
        add(case, '>= 0.40 memcpy', lambda o, r=r: r is not None and r >= 0.40, f'{fmt(r, 2)} memcpy ({fmt(memcpy)})')
    for case in ('BASE64Encode, random', 'BASE64Decode, random', 'BASE64Encode, documents', 'BASE64Decode, documents'):
        _, peer = run.best_peer(case, only='OpenSSL')
        r = ratio(run.ours(case), peer)
        add(case, '>= 2x OpenSSL EVP', lambda o, r=r: r is not None and r >= 2, f'{fmt(r, 2)}x OpenSSL ({fmt(peer)})')
    _, shorts = short_strings(run)
    if shorts:
        worst = max(shorts, key=lambda r: r[4] or 0)
        missed = sum(1 for r in shorts if r[5] is False)
        rows.append((f'every 64-byte call ({len(shorts)} cases)', None, None,
                     f'{missed} over; the worst {fmt(worst[4], 2)}x ({worst[0]})',
                     f'<= {SHORT_LIMIT}x REALBuildString of 64 bytes', missed == 0))
    # Detection stops at the first bytes that settle it, so its time does not grow with the size.
    lin = [r for r in linearity(run) if not r[0].startswith('KCCheck')]
    if lin:
        worst = max(lin, key=lambda r: max(r[3], r[6]))
        missed = sum(1 for r in lin if not r[7])
        rows.append((f'1 MiB against 32 MiB ({len(lin)} cases, detection left out)', None, None,
                     f'{missed} over; the worst {fmt(max(worst[3], worst[6]), 2)}x ({worst[0]})',
                     f'MB/s within {LINEAR_LIMIT}x, repeated and first call', missed == 0))
    return rows


def side_by_side(run):
    """Per document case: ours on the documents and on the generated twin, each beside memcpy."""
    memcpy = run.limit('memcpy')
    rows = []
    for case, twin in DOCUMENT_TWINS.items():
        if not any(k[0] == case for k in run.calls):
            continue
        real, gen = run.ours(case), run.ours(twin)
        real_1m, gen_1m = run.ours(case, MEDIUM), run.ours(twin, MEDIUM)
        peer, peer_mbps = run.best_peer(case)
        rows.append((case, fmt(real_1m), fmt(real) if real is not None else run.check(case), fmt(ratio(real, memcpy), 2),
                     twin, fmt(gen_1m), fmt(gen) if gen is not None else run.check(twin), fmt(ratio(gen, memcpy), 2),
                     fmt(ratio(real, gen), 2), f'{fmt(peer_mbps)} ({peer})' if peer else '-'))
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
        busy = busy_machine(run.about)
        if busy:
            out += [f'**A busy machine: {busy}. These figures are for proportions, not for the targets; make '
                    'them again on a quiet machine.**', '']
    out += [
        'Ours: `zedtext.dll` (32-bit MinGW build) called by `zedbench.exe` under Wine through the addresses it '
        'registered, as the host calls them, each result built by the host\'s "REALBuildString". Peers: native '
        'x86-64 in the same run on the same files. MB/s: 10^6 bytes of input per second, the median of several '
        'repeated calls on one file after a warm-up; "first call" is the first call on that file. memcpy is '
        'timed in the same Wine process as the DLL. Every result was checked before it was timed against the '
        'same call on the plain loops (built from the same sources, fast paths off) and, where the case names '
        'one, against the file Python\'s codecs made.', '']

    makeups, notes = makeup_rows(run.raw)
    if makeups:
        out += ['## The documents', '']
        out += ['Real documents: the Japanese manual pages and reference texts of the Debian packages listed in '
                '`bench/corpus.py` (DOCUMENTS), as installed here. Manual pages are stripped of their troff requests '
                'and escapes, keeping each source line as a line (no filling), and the HTML pages of their tags; '
                'then only tab, line feed, printable ASCII and the JIS X 0208 characters on which Python\'s codecs '
                'agree with the plug-in\'s arithmetic are kept. The files are in an order shuffled by the seed, '
                'and where a size needs more text than they hold they start again. ' + ' '.join(notes) + '.', '']
        out += ['Measured on the Shift_JIS form. A run of ASCII counts its line breaks (a converter passes them as '
                'any ASCII byte); runs are in characters, lines in bytes.', '']
        out += [table(['text', 'size', 'ASCII bytes', 'mean ASCII run', 'mean two-byte run', 'two-byte runs',
                       'half-width kana bytes', 'mean line'],
                      [(m['text'], LABELS.get(m['size'], m['size']), f'{float(m["ascii_share"]):.0%}',
                        m['ascii_run'], m['two_byte_run'], f'{int(m["two_byte_runs"]):,}',
                        f'{float(m["kana_share"]):.0%}', m['line']) for m in makeups]), '']

    doc_rows = document_targets(run)
    if any(r[1] is not None for r in doc_rows):
        out += [f'## Targets on the documents ({LABELS.get(run.large, run.large)} files)', '']
        out += ['Each operation through the DLL under Wine on the real documents, the peers native in the same '
                'run on the same files. "ours" is the median of repeated calls, "first call" the first call on '
                'that file.', '']
        out += [table(['operation', 'ours MB/s', 'first call MB/s', 'measured', 'target', 'result'],
                      [(c, fmt(o), fmt(f), b, t, verdict(ok)) for c, o, f, b, t, ok in doc_rows]), '']
        out += ['## Documents beside the generated text', '']
        out += [f'MB/s through the DLL; "/ memcpy" is the share of memcpy in the same Wine process at '
                f'{LABELS.get(run.large, run.large)} ({fmt(run.limit("memcpy"))} MB/s); "docs / generated" the '
                'documents\' figure over the generated text\'s.', '']
        out += [table(['documents', f'{LABELS[MEDIUM]}', f'{LABELS[LARGE]}', '/ memcpy', 'generated twin',
                       f'{LABELS[MEDIUM]}', f'{LABELS[LARGE]}', '/ memcpy', 'docs / generated',
                       'best peer on the documents'], side_by_side(run)), '']

    out += [f'## Targets on the generated corpus, as before ({LABELS.get(run.large, run.large)} files)', '']
    rows = []
    for (target, case, ours, first, peer, peer_mbps, memcpy, r_peer, r_mem, needed, ok) in targets(run):
        rows.append((case, fmt(ours), fmt(first), peer or '-', fmt(peer_mbps), fmt(memcpy), fmt(r_peer, 2),
                     fmt(r_mem, 2), needed, verdict(ok) if ours is not None else run.check(case)))
    out += [table(['operation', 'ours MB/s', 'first call MB/s', 'best peer', 'peer MB/s', 'memcpy MB/s',
                   'ours / peer', 'ours / memcpy', 'target', 'result'], rows), '']
    out += ['"ASCII" passes through the converters and the width functions that leave ASCII as it is; '
            'AsciiToKanji, which widens every ASCII byte, is held to the width target on ASCII text instead.', '']

    floor, rows = short_strings(run)
    out += [f'## Short strings (64 bytes)', '']
    timed = ', '.join(f'{float(row["median_s"]) * 1e9:.1f} ns ({row["id"]})' for row in run.host)
    out += [f'One call of the host\'s "REALBuildString" for 64 bytes, timed at the start of the run and at its end: '
            f'{timed}. Its cost drifts with the state of the C runtime\'s heap, so it is timed again right before '
            'each case (the "REALBuildString" column), and each case is held to that. Target: a call of any '
            f'function on a 64-byte string costs at most {SHORT_LIMIT} times one call of "REALBuildString".', '']
    out += [table(['case', 'ns per call', 'calls/s', 'REALBuildString ns', 'x REALBuildString', 'result'],
                  [(c, fmt(ns, 1), fmt(cps), fmt(b, 1), fmt(m, 2), verdict(ok)) for c, ns, cps, b, m, ok in rows]), '']

    out += [f'## Linear growth ({LABELS[MEDIUM]} and {LABELS[LARGE]})', '']
    out += [f'Target: MB/s at {LABELS[LARGE]} within {LINEAR_LIMIT} times MB/s at {LABELS[MEDIUM]}, either way, for '
            'the repeated calls and for the first call.', '']
    limits = []
    for name in ('memcpy', 'REALBuildString'):
        a, b = run.limit(name, MEDIUM), run.limit(name, LARGE)
        if a and b:
            limits.append(f'{name} {fmt(a)} and {fmt(b)} MB/s, ratio {max(a, b) / min(a, b):.2f}')
    if limits:
        out += ['The same ratio for the limits in this process: ' + '; '.join(limits) + '. A 1 MiB file and its '
                'result stay in the processor\'s caches, a 32 MiB call touches main memory; a case that runs near '
                'memory speed shows the same step between the rungs.', '']
    out += [table(['case', f'{LABELS[MEDIUM]} MB/s', f'{LABELS[LARGE]} MB/s', 'ratio', f'first call {LABELS[MEDIUM]}',
                   f'first call {LABELS[LARGE]}', 'ratio', 'result'],
                  [(c, fmt(a), fmt(b), fmt(r, 2), fmt(fa), fmt(fb), fmt(fr, 2),
                    'not held: stops early' if c.startswith('KCCheck') else verdict(ok))
                   for c, a, b, r, fa, fb, fr, ok in linearity(run)]), '']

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
    cases = CONVERSIONS + WIDTH_DOMAIN + ['BASE64Encode, random', 'BASE64Decode, random', 'URLEncode, random',
                                          'URLDecode, random', 'CRConvert LF -> CR LF', 'CRConvert CR LF -> LF',
                                          'KCCheck, ASCII', 'Shift_JIS -> EUC-JP, ASCII']
    if run.ours(DOC_CONVERSIONS[0]) is not None:
        # The real documents, where the run has them: the operations the targets name.
        cases = DOC_CONVERSIONS + ['KanjiToAscii, documents, full-width ASCII', 'AsciiToKanji, documents',
                                   'KanaToKanji, documents, half-width kana', 'BASE64Encode, random',
                                   'BASE64Decode, random', 'URLEncode, random', 'URLEncode, documents Shift_JIS',
                                   'URLDecode, random', 'URLDecode, documents Shift_JIS',
                                   'CRConvert LF -> CR LF, documents', 'CRConvert CR LF -> LF, documents']
    items = [(case, run.ours(case), run.best_peer(case)) for case in cases]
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
