#!/usr/bin/env python3
"""Where the time goes: profiles of the byte functions, built natively for 32-bit x86 as in the
DLL, on the real documents of the corpus and on texts made to separate one kind of run from
another.

usage: python3 bench/profile.py CORPUS_DIR PROFILE_CALL OUT_DIR [ZEDBENCH_TSV]

CORPUS_DIR is what bench/corpus.py wrote; PROFILE_CALL the profile_call program of bench/native
built with -m32 -g; OUT_DIR gets the texts made here, callgrind's files and profile.tsv, and the
tables are printed as Markdown. ZEDBENCH_TSV (zedbench's figures under Wine) adds the split
between the call and the host's copy as the DLL sees it.

Three measurements:
- callgrind (instructions, exact and the same on a busy machine) of each function on 1 MiB of
  the documents, the call only, split by the source file the instructions come from (inlined
  code counts where it is written): ASCII runs, two-byte blocks, katakana runs, JIS shifts, the
  work buffer, single units and the loop, the C library's memcpy.
- instructions and least time of one call on texts of fixed runs: ASCII runs of A bytes between
  runs of K two-byte characters, A and K from a grid, each text 1 MiB. A least-squares fit gives
  the cost of an ASCII byte, of a two-byte character and of one run of each (the change into the
  blocks and out again, the JIS shifts with it); the same for line breaks in CRConvert.
- the call against the call with the host's copy into a fresh block (profile_call --time).
"""

import argparse
import os
import random
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corpus  # noqa: E402

CODECS = {'sjis': 'shift_jis', 'euc': 'euc_jp', 'jis': 'iso2022_jp'}
SIZE = 1 << 20
GRID_ASCII = [2, 8, 32, 128]
GRID_TWO = [2, 8, 32, 128]
LINES = [8, 16, 40, 100, 400]

# The cases profiled on the documents: (case id, input file, encoding of the input for the grid or None).
DOC_CASES = [(f'{corpus.NAMES[s]} -> {corpus.NAMES[d]}, documents', f'doc-{s}-1M', s) for s, d, _, _ in corpus.PAIRS]
DOC_CASES += [
    ('Shift_JIS -> EUC-JP, documents, half-width kana', 'dochk-sjis-1M', None),
    ('Shift_JIS -> JIS, documents, half-width kana', 'dochk-sjis-1M', None),
    ('KanjiToAscii, documents, full-width ASCII', 'docwide-sjis-1M', None),
    ('KanjiToAscii, documents', 'doc-sjis-1M', 'sjis'),
    ('AsciiToKanji, documents', 'doc-sjis-1M', 'sjis'),
    ('KanaToKanji, documents, half-width kana', 'dochk-sjis-1M', None),
    ('URLEncode, documents Shift_JIS', 'doc-sjis-1M', 'sjis'),
    ('URLDecode, documents Shift_JIS', 'doc-pct-1M', None),
    ('BASE64Encode, documents', 'doc-sjis-1M', None),
    ('BASE64Decode, documents', 'doc-b64-1M', None),
    ('CRConvert LF -> CR LF, documents', 'doc-sjis-1M', None),
    ('CRConvert CR LF -> LF, documents', 'doc-crlf-1M', None),
]
CR_CASES = ['CRConvert LF -> CR LF, documents', 'CRConvert LF -> CR, documents']

# Source files, by what their instructions do.
PARTS = [
    ('ASCII runs', ('ascii_run',)),
    ('two-byte blocks', ('mixed_blocks', 'pair_blocks', 'sjis_blocks', 'ssse3_blocks', 'full_width_lookup')),
    ('katakana runs', ('kana_runs',)),
    ('JIS shifts', ('jis_writer', 'jis_reader')),
    ('SIMD intrinsics', ('intrin.h',)),
    ('work buffer, growth', ('work_buffer', 'stretch', 'system_heap', 'page_space')),  # stretch.h, stretches.h
    ('C library (memcpy)', ('libc.so', 'ld-linux')),
    ('byte classes, units', ('bytes.h', 'encoding.h', 'byte_classes.h', 'width_tables')),
]
PART_NAMES = [name for name, _ in PARTS] + ['the loop and the rest']


def part_of(where):
    """The part for "file:function [object]": a function of its own counts whole (the ASCII run
    copy, the buffer's growth), inlined code by the file it is written in."""
    source, _, function = where.partition(':')
    if 'CopyAsciiRun' in function:
        return 'ASCII runs'
    if re.search(r'WorkBuffer::Grow|SystemHeap::|PageSpace', function):
        return 'work buffer, growth'
    for name, keys in PARTS:
        if any(k in (source if not source.startswith('???') else where) for k in keys):
            return name
    return 'the loop and the rest'


def callgrind(profile_call, corpus_dir, case, path, out_file, calls=3):
    """{part: instructions per call} of the call only, and the total per call."""
    subprocess.run(['valgrind', '--tool=callgrind', '--toggle-collect=(anonymous namespace)::Call(*',
                    f'--callgrind-out-file={out_file}',
                    profile_call, corpus_dir, case, path, str(calls)], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    text = subprocess.run(['callgrind_annotate', '--auto=no', '--threshold=100', out_file], check=True, capture_output=True,
                          text=True).stdout
    parts, total = {}, 0
    for line in text.splitlines():
        m = re.match(r'\s*([\d,]+) \([ \d.]+%\)\s+(.*)$', line)
        if not m or 'PROGRAM TOTALS' in line:
            continue
        ir = int(m.group(1).replace(',', ''))
        # "file:function [object]": the object names the C library's code, whose file is unknown.
        part = part_of(m.group(2))
        parts[part] = parts.get(part, 0) + ir / calls
        total += ir / calls
    return parts, total


def timed(profile_call, corpus_dir, case, path, calls=40):
    out = subprocess.run(['taskset', '-c', os.environ.get('ZED_PROFILE_CPU', '5'), profile_call, corpus_dir, case,
                          path, str(calls), '--time'], check=True, capture_output=True, text=True).stdout
    call, whole = map(float, re.search(r'seconds: (\S+) (\S+)', out).group(1, 2))
    return call, whole


def fit(rows):
    """Least squares for y = sum(c_i x_i), without a constant: the normal equations solved by
    Gaussian elimination (a handful of unknowns)."""
    n = len(rows[0][0])
    a = [[sum(x[i] * x[j] for x, _ in rows) for j in range(n)] for i in range(n)]
    b = [sum(x[i] * y for x, y in rows) for i in range(n)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(a[r][col]))
        a[col], a[pivot], b[col], b[pivot] = a[pivot], a[col], b[pivot], b[col]
        for r in range(n):
            if r != col and a[col][col]:
                f = a[r][col] / a[col][col]
                a[r] = [u - f * v for u, v in zip(a[r], a[col])]
                b[r] -= f * b[col]
    return [b[i] / a[i][i] if a[i][i] else 0.0 for i in range(n)]


def grid_texts(out_dir):
    """Texts of ASCII runs of A bytes between runs of K two-byte characters, in the three
    encodings, each about SIZE bytes in Shift_JIS; and ASCII lines of L bytes. Returns
    {(A, K): (counts, {encoding: path})} and {L: (breaks, path)}."""
    rng = random.Random(corpus.SEED)
    hiragana, katakana, kanji1, kanji2, punctuation, _, _ = corpus.checked_pools()
    two = hiragana + kanji1
    letters = 'abcdefghijklmnopqrstuvwxyz0123456789 ,.'
    grid = {}
    for a in GRID_ASCII:
        for k in GRID_TWO:
            parts, size, runs = [], 0, 0
            while size + a + 2 * k <= SIZE:
                parts.append(''.join(rng.choice(letters) for _ in range(a)))
                parts.append(''.join(rng.choices(two, k=k)))
                size += a + 2 * k
                runs += 1
            text = ''.join(parts)
            paths = {}
            for enc, codec in CODECS.items():
                path = os.path.join(out_dir, f'grid-a{a}-k{k}-{enc}')
                with open(path, 'wb') as f:
                    f.write(text.encode(codec))
                paths[enc] = path
            grid[(a, k)] = ((runs * a, runs * k, runs), paths)
    lines = {}
    for length in LINES:
        body = ''.join(rng.choice(letters) for _ in range(SIZE))
        text = '\n'.join(body[i:i + length - 1] for i in range(0, SIZE - length, length)) + '\n'
        path = os.path.join(out_dir, f'lines-{length}')
        with open(path, 'wb') as f:
            f.write(text.encode('ascii'))
        lines[length] = (text.count('\n'), len(text), path)
    return grid, lines


def run_lengths(sjis):
    """Per bucket of run length: the share of the ASCII runs and of the ASCII bytes, and the same
    for the runs of two-byte characters (lengths in characters)."""
    ascii_runs, two_runs = [], []
    for m in corpus.RUNS.finditer(sjis):
        if m.lastgroup == 'ascii':
            ascii_runs.append(m.end() - m.start())
        elif m.lastgroup == 'two':
            two_runs.append((m.end() - m.start()) // 2)
    edges = [1, 2, 4, 8, 16, 32, 64, 128, 1 << 40]
    rows = []
    for lo, hi in zip(edges, edges[1:]):
        cells = []
        for runs in (ascii_runs, two_runs):
            chosen = [r for r in runs if lo <= r < hi]
            cells += [len(chosen) / max(len(runs), 1), sum(chosen) / max(sum(runs), 1)]
        rows.append((f'{lo}-{hi - 1}' if hi < 1 << 40 else f'{lo} and more', cells))
    breaks_alone = sum(1 for m in corpus.RUNS.finditer(sjis) if m.lastgroup == 'ascii' and not m.group().strip(b'\n'))
    return rows, breaks_alone / max(len(ascii_runs), 1)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter,
                                 usage='python3 bench/profile.py CORPUS_DIR PROFILE_CALL OUT_DIR [ZEDBENCH_TSV]')
    ap.add_argument('corpus_dir')
    ap.add_argument('profile_call')
    ap.add_argument('out_dir')
    ap.add_argument('zedbench_tsv', nargs='?')
    args = ap.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    cd, pc = args.corpus_dir, args.profile_call
    cg = os.path.join(args.out_dir, 'callgrind.out')
    tsv = open(os.path.join(args.out_dir, 'profile.tsv'), 'w')

    rows, breaks_alone = run_lengths(open(os.path.join(cd, 'doc-sjis-1M'), 'rb').read())
    print('## Run lengths in the documents (1 MiB, Shift_JIS)\n')
    print(f'{breaks_alone:.0%} of the ASCII runs are line breaks alone (a line of Japanese ending where the next '
          'begins).\n')
    print('| run length | share of ASCII runs | share of ASCII bytes | share of two-byte runs | '
          'share of two-byte characters |')
    print('|---|--:|--:|--:|--:|')
    for name, cells in rows:
        print(f'| {name} | ' + ' | '.join(f'{c:.0%}' for c in cells) + ' |')
    print()

    print('## The call on 1 MiB of the documents, by source (instructions per input byte, callgrind)\n')
    print('| case | instructions / byte | ' + ' | '.join(PART_NAMES) + ' | native MB/s, call | '
          'native MB/s, with host copy | host copy share |')
    print('|---|' + '--:|' * (len(PART_NAMES) + 4))
    for case, path, _ in DOC_CASES:
        parts, total = callgrind(pc, cd, case, path, cg)
        call, whole = timed(pc, cd, case, path)
        size = os.path.getsize(os.path.join(cd, path))
        cells = [f'{parts.get(n, 0) / total:.0%}' if total else '-' for n in PART_NAMES]
        print(f'| {case} | {total / size:.2f} | ' + ' | '.join(cells) +
              f' | {size / call / 1e6:,.0f} | {size / whole / 1e6:,.0f} | {(whole - call) / whole:.0%} |')
        tsv.write('\t'.join([case, path, f'{total:.0f}', f'{call:.9g}', f'{whole:.9g}'] +
                            [f'{parts.get(n, 0):.0f}' for n in PART_NAMES]) + '\n')

    grid, lines = grid_texts(args.out_dir)
    print('\n## Cost of each kind of run (fit over texts of fixed runs)\n')
    print('ASCII runs of A bytes between runs of K two-byte characters, A and K each from '
          f'{GRID_ASCII}, 1 MiB each; per call: instructions (callgrind) and least time of 40 calls '
          '(native, 32-bit). Fit: cost = a * ASCII bytes + t * two-byte characters + r * runs '
          '(one ASCII run and one two-byte run: into the blocks and out again, with the JIS shifts).\n')
    print('| case | ns / ASCII byte | ns / two-byte char | ns / pair of runs | instr / ASCII byte | '
          'instr / two-byte char | instr / pair of runs | docs predicted ns | docs measured ns | '
          'docs: share in runs changes |')
    print('|---|' + '--:|' * 9)
    makeup, grids = {}, {}
    for case, path, enc in DOC_CASES:
        if enc is None:
            continue
        ns_rows, ir_rows = [], []
        grids[case] = {}
        for (a, k), ((ascii_bytes, two_chars, runs), paths) in sorted(grid.items()):
            p = paths[enc]
            _, total = callgrind(pc, cd, case, p, cg, calls=2)
            call, _ = timed(pc, cd, case, p, calls=30)
            ns_rows.append(((ascii_bytes, two_chars, runs), call * 1e9))
            grids[case][(a, k)] = (os.path.getsize(p) / call / 1e6, total / os.path.getsize(p))
            ir_rows.append(((ascii_bytes, two_chars, runs), total))
            tsv.write('\t'.join(['grid', case, str(a), str(k), f'{total:.0f}', f'{call:.9g}']) + '\n')
        ns, ir = fit(ns_rows), fit(ir_rows)
        if enc not in makeup:
            data = open(os.path.join(cd, f'doc-{enc}-1M'), 'rb').read()
            sjis = open(os.path.join(cd, 'doc-sjis-1M'), 'rb').read()
            m = corpus.makeup(sjis)
            two = round(m['two_byte_run'] * m['two_byte_runs'])
            makeup[enc] = (m['bytes'] * m['ascii_share'], two, m['two_byte_runs'], len(data))
        ascii_bytes, two, runs, _ = makeup[enc]
        predicted = ns[0] * ascii_bytes + ns[1] * two + ns[2] * runs
        measured, _ = timed(pc, cd, case, path)
        share = ns[2] * runs / predicted if predicted else 0
        print(f'| {case} | {ns[0]:.3f} | {ns[1]:.3f} | {ns[2]:.1f} | {ir[0]:.2f} | {ir[1]:.2f} | {ir[2]:.1f} | '
              f'{predicted / 1e3:,.0f} us | {measured * 1e6:,.0f} us | {share:.0%} |')

    print('\n## MB/s and instructions per byte by run lengths\n')
    print('Rows: ASCII runs of A bytes; columns: runs of K two-byte characters. Each cell: native MB/s '
          '(32-bit, least of 30 calls) / instructions per input byte.\n')
    for case, cells in grids.items():
        print(f'{case}:\n')
        print('| A \\ K | ' + ' | '.join(map(str, GRID_TWO)) + ' |')
        print('|---|' + '--:|' * len(GRID_TWO))
        for a in GRID_ASCII:
            print(f'| {a} | ' + ' | '.join(f'{cells[(a, k)][0]:,.0f} / {cells[(a, k)][1]:.2f}' for k in GRID_TWO) + ' |')
        print()

    print('\n## Line breaks (CRConvert, ASCII lines of L bytes)\n')
    print(f'Lines of {LINES} bytes, 1 MiB each. Fit: cost = b * bytes + l * line breaks.\n')
    print('| case | ns / byte | ns / break | instr / byte | instr / break | docs (39-byte lines): share in breaks |')
    print('|---|--:|--:|--:|--:|--:|')
    for case in CR_CASES:
        ns_rows, ir_rows = [], []
        for length, (breaks, size, p) in sorted(lines.items()):
            _, total = callgrind(pc, cd, case, p, cg, calls=2)
            call, _ = timed(pc, cd, case, p, calls=30)
            ns_rows.append(((size, breaks), call * 1e9))
            ir_rows.append(((size, breaks), total))
        ns, ir = fit(ns_rows), fit(ir_rows)
        sjis = open(os.path.join(cd, 'doc-sjis-1M'), 'rb').read()
        breaks = sjis.count(b'\n')
        share = ns[1] * breaks / (ns[0] * len(sjis) + ns[1] * breaks)
        print(f'| {case} | {ns[0]:.3f} | {ns[1]:.2f} | {ir[0]:.2f} | {ir[1]:.1f} | {share:.0%} |')

    if args.zedbench_tsv and os.path.exists(args.zedbench_tsv):
        print('\n## Through the DLL under Wine: the host\'s copy and fresh pages\n')
        rows = [line.split('\t') for line in open(args.zedbench_tsv).read().splitlines()[1:] if line]
        # ns per byte of the limits: repeated calls, and (where timed) the first call.
        per_byte = {(r[1], r[2]): float(r[7]) / int(r[3]) * 1e9 for r in rows
                    if r[0] in ('limit', 'host') and float(r[7]) > 0}
        first_per_byte = {(r[1], r[2]): float(r[6]) / int(r[3]) * 1e9 for r in rows
                          if r[0] in ('limit', 'host') and float(r[6]) > 0}
        print('ns per byte in the Wine process: memcpy into memory used before, memcpy into freshly mapped '
              'memory, and the host\'s "REALBuildString" (a copy into a block of the C heap), its repeated calls '
              '(a block freed by the call before is reused) and its first call (fresh pages).\n')
        print('| size | memcpy | memcpy into fresh memory | REALBuildString, repeated | REALBuildString, first call |')
        print('|---|--:|--:|--:|--:|')
        for size in ('1M', '32M'):
            cells = [per_byte.get(('memcpy', size)), per_byte.get(('memcpy into fresh memory', size)),
                     per_byte.get(('REALBuildString', size)), first_per_byte.get(('REALBuildString', size))]
            print(f'| {size} | ' + ' | '.join('-' if c is None else f'{c:.3f}' for c in cells) + ' |')
        print('\nEach call on the documents, 32 MiB, through the DLL: MB/s of the repeated calls and the share of '
              'their time that the host\'s copy of the result takes (its out bytes at the repeated REALBuildString '
              'rate), and MB/s of the first call, which the stand-in host serves from a block an earlier case '
              'freed.\n')
        print('| case | MB/s | host copy share | first call MB/s |')
        print('|---|--:|--:|--:|')
        copy = per_byte.get(('REALBuildString', '32M'))
        for r in rows:
            if r[0] != 'call' or r[2] != '32M' or 'documents' not in r[1] or int(r[4]) == 0 or not copy:
                continue
            median, first, n_in, n_out = float(r[7]), float(r[6]), int(r[3]), int(r[4])
            if median <= 0 or first <= 0:
                continue
            print(f'| {r[1]} | {n_in / median / 1e6:,.0f} | {n_out * copy / 1e9 / median:.0%} | '
                  f'{n_in / first / 1e6:,.0f} |')

if __name__ == '__main__':
    main()
