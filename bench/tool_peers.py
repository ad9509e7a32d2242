#!/usr/bin/env python3
"""Times the peers that are scripts or programs rather than libraries, on the corpus files.

usage: python3 bench/tool_peers.py CORPUS_DIR OUT.tsv [SIZE,SIZE...]

- Python's codecs (bytes.decode then str.encode) for the six conversions, bytes.replace for line
  endings, str.translate for widening and narrowing ASCII: timed in this process, one warm-up
  call, then the median of several.
- nkf for the conversions, the width operations and line endings, where it has the operation:
  timed as a whole process reading the file and writing to /dev/null, so only the 1 MiB and
  32 MiB files are worth it (below that the process start is all there is to see).

Each line has the columns zedbench writes, with the peer's name last. The sizes default to 1M
and 32M.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corpus  # noqa: E402  (the case names and the widening table)

PY_CODECS = {'sjis': 'shift_jis', 'euc': 'euc_jp', 'jis': 'iso2022_jp'}
PY_CODECS_HK = {'sjis': 'shift_jis', 'euc': 'euc_jp', 'jis': 'iso2022_jp_ext'}
NKF_IN = {'sjis': '-S', 'euc': '-E', 'jis': '-J'}
NKF_OUT = {'sjis': '-s', 'euc': '-e', 'jis': '-j'}
BREAKS = [('cr', 'CR', b'\r', '-Lm'), ('crlf', 'CR LF', b'\r\n', '-Lw'), ('lf', 'LF', b'\n', '-Lu')]


def in_process(fn, data, samples):
    start = time.perf_counter()
    out = fn(data)
    first = time.perf_counter() - start
    fn(data)
    times = []
    for _ in range(samples):
        start = time.perf_counter()
        fn(data)
        times.append(time.perf_counter() - start)
    return len(out), first, statistics.median(times), min(times), samples


def as_process(command, path, samples):
    def run():
        with open(path, 'rb') as f:
            start = time.perf_counter()
            done = subprocess.run(command, stdin=f, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return time.perf_counter() - start, done.returncode
    first, code = run()
    if code != 0:
        return None
    run()
    times = [run()[0] for _ in range(samples)]
    out = subprocess.run(command, stdin=open(path, 'rb'), stdout=subprocess.PIPE).stdout
    return len(out), first, statistics.median(times), min(times), samples


def jobs():
    """(case id, peer name, input kind, ('py', function) or ('nkf', arguments))."""
    rows = []
    texts = [('ja', 'Japanese', PY_CODECS), ('hk', 'half-width kana', PY_CODECS_HK),
             ('doc', 'documents', PY_CODECS), ('dochk', 'documents, half-width kana', PY_CODECS_HK)]
    for text, label, codecs in texts:
        for src, dst, _, _ in corpus.PAIRS:
            case = f'{corpus.NAMES[src]} -> {corpus.NAMES[dst]}, {label}'
            s, d = codecs[src], codecs[dst]
            rows.append((case, 'Python codecs', f'{text}-{src}',
                         ('py', lambda b, s=s, d=d: b.decode(s).encode(d))))
            # -x keeps half-width katakana as it is, -m0 reads no MIME encoded words.
            rows.append((case, 'nkf', f'{text}-{src}', ('nkf', ['-x', '-m0', NKF_IN[src], NKF_OUT[dst]])))
    for src, src_name, src_break, _ in BREAKS:
        for dst, dst_name, dst_break, nkf_flag in BREAKS:
            case = f'CRConvert {src_name} -> {dst_name}'
            if src != dst:
                rows.append((case, 'Python bytes.replace', f'en-{src}',
                             ('py', lambda b, a=src_break, z=dst_break: b.replace(a, z))))
            rows.append((case, 'nkf', f'en-{src}', ('nkf', ['-x', '-m0', nkf_flag])))
    for dst, dst_name, dst_break, nkf_flag in BREAKS:
        case = f'CRConvert LF -> {dst_name}, Japanese'
        if dst != 'lf':
            rows.append((case, 'Python bytes.replace', 'ja-sjis', ('py', lambda b, z=dst_break: b.replace(b'\n', z))))
        rows.append((case, 'nkf', 'ja-sjis', ('nkf', ['-x', '-m0', '-S', '-s', nkf_flag])))
    for src, src_name, src_break, _ in BREAKS[1:]:
        for dst, dst_name, dst_break, nkf_flag in BREAKS:
            if (src, dst) in (('lf', 'crlf'), ('lf', 'cr'), ('lf', 'lf'), ('crlf', 'lf'), ('crlf', 'cr')):
                case, kind = f'CRConvert {src_name} -> {dst_name}, documents', 'doc-sjis' if src == 'lf' else 'doc-crlf'
                if src != dst:
                    rows.append((case, 'Python bytes.replace', kind,
                                 ('py', lambda b, a=src_break, z=dst_break: b.replace(a, z))))
                rows.append((case, 'nkf', kind, ('nkf', ['-x', '-m0', '-S', '-s', nkf_flag])))
    narrow = {ord(corpus.widened(chr(c))): chr(c) for c in range(0x20, 0x7F) if corpus.widened(chr(c)) != chr(c)}
    rows += [
        ('AsciiToKanji, ASCII', 'Python str.translate', 'en-lf',
         ('py', lambda b: corpus.widened(b.decode('ascii')).encode('shift_jis'))),
        ('KanjiToAscii, full-width ASCII', 'Python str.translate', 'en-wide',
         ('py', lambda b: b.decode('shift_jis').translate(narrow).encode('shift_jis'))),
        ('KanjiToAscii, full-width ASCII', 'nkf', 'en-wide', ('nkf', ['-x', '-m0', '-S', '-s', '-Z1'])),
        # nkf widens half-width katakana unless told -x.
        ('KanaToKanji, half-width kana', 'nkf', 'hk-sjis', ('nkf', ['-m0', '-S', '-s'])),
        ('KanjiToAscii, documents, full-width ASCII', 'Python str.translate', 'docwide-sjis',
         ('py', lambda b: b.decode('shift_jis').translate(narrow).encode('shift_jis'))),
        ('KanjiToAscii, documents, full-width ASCII', 'nkf', 'docwide-sjis', ('nkf', ['-x', '-m0', '-S', '-s', '-Z1'])),
        ('KanaToKanji, documents, half-width kana', 'nkf', 'dochk-sjis', ('nkf', ['-m0', '-S', '-s'])),
    ]
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter,
                                 usage='python3 bench/tool_peers.py CORPUS_DIR OUT.tsv [SIZE,SIZE...]')
    ap.add_argument('corpus_dir', metavar='CORPUS_DIR')
    ap.add_argument('out_path', metavar='OUT.tsv')
    ap.add_argument('sizes', metavar='SIZE,SIZE...', nargs='?', default='1M,32M')
    args = ap.parse_args()
    corpus_dir, out_path, sizes = args.corpus_dir, args.out_path, args.sizes.split(',')
    with open(out_path, 'w') as out:
        out.write('what\tid\tsize\tin_bytes\tout_bytes\tcheck\tfirst_s\tmedian_s\tmin_s\tbatch\tsamples\tpeer\n')
        for case, peer, kind, (how, what) in jobs():
            for size in sizes:
                path = os.path.join(corpus_dir, f'{kind}-{size}')
                if not os.path.exists(path):
                    continue
                data = open(path, 'rb').read()
                samples = 5 if len(data) >= 32 << 20 else 9
                try:
                    if how == 'py':
                        result = in_process(what, data, samples)
                    else:
                        result = as_process(['nkf'] + what, path, 3 if len(data) >= 32 << 20 else 7)
                except (UnicodeError, OSError):
                    result = None
                if result is None:
                    out.write(f'peer\t{case}\t{size}\t{len(data)}\t0\tfailed on this input\t0\t0\t0\t0\t0\t{peer}\n')
                    continue
                n, first, median, least, count = result
                out.write(f'peer\t{case}\t{size}\t{len(data)}\t{n}\twhole input\t{first:.9g}\t{median:.9g}\t'
                          f'{least:.9g}\t1\t{count}\t{peer}\n')
                out.flush()


if __name__ == '__main__':
    main()
