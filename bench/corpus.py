#!/usr/bin/env python3
"""Writes the benchmark corpus, and the tables of what the benchmarks run on it, into a folder.

usage: python3 bench/corpus.py OUT_DIR
       python3 bench/corpus.py --sources    (lists the installed documents it reads)

Nothing is downloaded: every generated file is made here from a fixed seed, so two runs write
the same bytes, and the real documents come from Debian packages installed on this machine
(bench/run.sh installs them). Each kind of text comes in five sizes (64 B, 1 KiB, 64 KiB,
1 MiB, 32 MiB), as the files OUT_DIR/<kind>-<size>:

  ja-sjis, ja-euc, ja-jis      Japanese-like text: hiragana and kanji of JIS X 0208 rows
                               0x21-0x74, some katakana, ASCII words and punctuation, a line
                               break (LF) every 30-80 characters; one text in three encodings.
  hk-sjis, hk-euc, hk-jis      the same text with its katakana half-width (a voiced kana as base
                               and mark).
  x0212-euc, x0212-jis         the same text with some of its kanji taken from JIS X 0212.
  en-lf, en-crlf, en-cr        plain English ASCII with LF, CR LF or CR line breaks.
  en-wide                      the English text in full-width characters (Shift_JIS).
  random, random-b64, random-pct
                               random bytes, their Base64 and their percent-encoded form.
  doc-sjis, doc-euc, doc-jis   real documents: the Japanese manual pages (troff requests and
                               escapes stripped, each source line kept as a line), the Japanese
                               reference texts and the help pages (HTML tags stripped) of the
                               packages in DOCUMENTS, in an order shuffled by the seed,
                               repeated from the start where the 32 MiB file needs more than
                               they hold (about 13.6 MB of Shift_JIS); only the characters of
                               the check below are kept, the others dropped.
  doc-crlf, doc-cr, doc-b64, doc-pct
                               the Shift_JIS documents with CR LF or CR breaks, in Base64 and
                               percent-encoded.
  dochk-sjis, dochk-euc, dochk-jis
                               the documents with their katakana half-width.
  docwide-sjis                 the documents with their letters, digits, spaces and the
                               punctuation of WIDE_PUNCTUATION full-width.

The size is that of the file each text is measured by (ja-sjis, hk-sjis, x0212-euc, en-lf,
random, doc-sjis, dochk-sjis, docwide-sjis); the other forms of the same text are as long as their encoding makes them.

Every encoded form is made with Python's codecs, and only from characters on which those codecs
agree with the standard arithmetic of each encoding (checked here for every character used), so
the files are expected outputs of each other: converting ja-sjis to EUC-JP must give ja-euc
byte for byte. The JIS X 0212 shift is the one exception: Python writes ESC $ ( D, this plug-in
ESC $ ) D, so the JIS form has that shift replaced. cases.tsv lists what zedbench and the native
benchmarks run, with the expected file where there is one; peers.tsv what the native peers run;
makeup.tsv what the Japanese texts are made of (ASCII share, run and line lengths).
"""

import argparse
import base64
import fnmatch
import gzip
import html.parser
import os
import random
import re
import subprocess
import sys
import unicodedata
import urllib.parse

SEED = 20240606
SIZES = [('64', 64), ('1K', 1 << 10), ('64K', 64 << 10), ('1M', 1 << 20), ('32M', 32 << 20)]
LARGEST = SIZES[-1][1]


# Characters, each checked against the codecs.

def sjis_pair(row, cell):
    trail = cell + (0x1F if row % 2 == 1 else 0x7D)
    if trail >= 0x7F:
        trail += 1
    lead = (row - 0x21) // 2 + 0x81
    if lead > 0x9F:
        lead += 0x40
    return bytes([lead, trail])


def x0208_char(row, cell):
    """The character at a JIS X 0208 code when the three codecs agree on it, else None."""
    sjis = sjis_pair(row, cell)
    try:
        c = sjis.decode('shift_jis')
    except UnicodeDecodeError:
        return None  # no character at this code
    euc = bytes([row | 0x80, cell | 0x80])
    jis = b'\x1b$B' + bytes([row, cell]) + b'\x1b(B'
    if (len(c) == 1 and c.encode('shift_jis') == sjis and c.encode('euc_jp') == euc
            and euc.decode('euc_jp') == c and c.encode('iso2022_jp_ext') == jis
            and jis.decode('iso2022_jp_ext') == c):
        return c
    return None


def x0208_row(row, first=0x21, last=0x7E):
    return [c for cell in range(first, last + 1) if (c := x0208_char(row, cell)) is not None]


def x0212_char(row, cell):
    """The character at a JIS X 0212 code when EUC-JP (SS3) and JIS (ESC $ ( D) agree on it."""
    euc = bytes([0x8F, row | 0x80, cell | 0x80])
    try:
        c = euc.decode('euc_jp')
    except UnicodeDecodeError:
        return None
    jis = b'\x1b$(D' + bytes([row, cell]) + b'\x1b(B'
    if (len(c) == 1 and c.encode('euc_jp') == euc and c.encode('iso2022_jp_ext') == jis
            and jis.decode('iso2022_jp_ext') == c):
        return c
    return None


def half_width_forms():
    """Each full-width katakana with a half-width form: one base, or a base and its mark."""
    forms = {}
    halves = [chr(u) for u in range(0xFF66, 0xFF9E)]  # wo ... n, without the two marks
    for h in halves:
        for seq in (h, h + '\uFF9E', h + '\uFF9F'):
            full = unicodedata.normalize('NFKC', seq)
            if len(full) == 1 and full not in forms:
                forms[full] = seq
    for full, seq in forms.items():
        sjis = seq.encode('shift_jis')
        assert all(0xA1 <= b <= 0xDF for b in sjis), full
        assert seq.encode('euc_jp') == b''.join(b'\x8e' + bytes([b]) for b in sjis), full
        assert seq.encode('iso2022_jp_ext') == b'\x1b(I' + bytes(b - 0x80 for b in sjis) + b'\x1b(B'
    return forms


ASCII_WORDS = """the of and to in is was for on that with as by at from this be are or an it not
which have has had one all their were can been more there when will would who some other into
its time only new these two may then first any like could over such our after most also made
many before must through back years where much your way well down should because each just
those people how too little state good very make world still own see men work long get here
between both life being under never day same another know while last might great old year off
come since against go came right used take three states himself few house use during without
again place around however home small found thought went say part once general high upon school
every does got united left number course war until always away something fact though water less
public put think almost hand enough far took head yet government system better set told nothing
night end why called didn find look going point knew program city business give group toward
young days let room president side social given present several order national possible rather
second face per among form important often things looked early white john case become large big
need four within felt along children saw best church ever least power development light thing
""".split()

# Only the ASCII that widens to the full-width form Python's codecs give it.
WIDE_PUNCTUATION = ',.!?():;'


def checked_pools():
    hiragana = x0208_row(0x24, 0x21, 0x73)
    assert len(hiragana) == 83
    forms = half_width_forms()
    # The katakana of row 0x25 that have a half-width form, so both texts hold the same ones.
    katakana = [c for c in x0208_row(0x25, 0x21, 0x76) if c in forms]
    assert len(katakana) >= 80, len(katakana)
    kanji1 = [c for row in range(0x30, 0x50) for c in x0208_row(row)]
    kanji2 = [c for row in range(0x50, 0x75) for c in x0208_row(row)]
    assert len(kanji1) == 2965 and len(kanji2) == 3390, (len(kanji1), len(kanji2))
    punctuation = [x0208_char(0x21, cell) for cell in (0x22, 0x23, 0x26, 0x29, 0x2A, 0x3C, 0x4A, 0x4B,
                                                       0x56, 0x57)]
    assert None not in punctuation
    x0212 = [c for row in range(0x30, 0x6E) for cell in range(0x21, 0x7F)
             if (c := x0212_char(row, cell)) is not None]
    assert len(x0212) > 5000, len(x0212)
    for c in 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ,.!?():;\n':
        assert c.encode('shift_jis') == c.encode('euc_jp') == c.encode('iso2022_jp_ext') == c.encode()
    return hiragana, katakana, kanji1, kanji2, punctuation, x0212, forms


# Texts

def japanese_text(rng, pools, sjis_bytes):
    """Lines of 30-80 characters until the Shift_JIS form holds at least `sjis_bytes`."""
    hiragana, katakana, kanji1, kanji2, punctuation, _, _ = pools
    kinds = ['hiragana', 'kanji', 'katakana', 'ascii', 'punctuation']
    weights = [42, 30, 10, 8, 10]
    lines, total = [], 0
    while total < sjis_bytes:
        length = rng.randint(30, 80)
        line = []
        while len(line) < length:
            kind = rng.choices(kinds, weights)[0]
            if kind == 'hiragana':
                line.extend(rng.choices(hiragana, k=rng.randint(1, 6)))
            elif kind == 'kanji':
                pool = kanji1 if rng.random() < 0.8 else kanji2
                line.extend(rng.choices(pool, k=rng.randint(1, 3)))
            elif kind == 'katakana':
                line.extend(rng.choices(katakana, k=rng.randint(2, 6)))
            elif kind == 'ascii':
                word = rng.choice(ASCII_WORDS) if rng.random() < 0.85 else str(rng.randint(0, 9999))
                line.extend(' ' + word + ' ')
            else:
                line.append(rng.choice(punctuation))
        text = ''.join(line) + '\n'
        lines.append(text)
        total += len(text.encode('shift_jis'))
    return ''.join(lines)


def english_text(rng, size):
    """Sentences of the word list, lines of 30-80 characters, at least `size` characters."""
    lines, total, line, sentence_start = [], 0, [], True
    length = rng.randint(30, 80)
    used = 0
    while total < size:
        word = rng.choice(ASCII_WORDS) if rng.random() < 0.95 else str(rng.randint(0, 999))
        if sentence_start:
            word = word.capitalize()
            sentence_start = False
        r = rng.random()
        if r < 0.08:
            word += rng.choice('.!?')
            sentence_start = True
        elif r < 0.14:
            word += rng.choice(',;:')
        elif r < 0.16:
            word = '(' + word + ')'
        if used + len(word) + 1 > length and line:
            text = ' '.join(line) + '\n'
            lines.append(text)
            total += len(text)
            line, used, length = [], 0, rng.randint(30, 80)
        line.append(word)
        used += len(word) + 1
    return ''.join(lines)


def widened(text):
    table = {ord(' '): '\u3000'}
    for c in 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789' + WIDE_PUNCTUATION:
        table[ord(c)] = chr(ord(c) + 0xFEE0)
    return text.translate(table)


def percent_encoded(data):
    # quote() leaves letters, digits and "_.-~" as they are; this plug-in escapes "~" and leaves
    # "*" and "@" too, 67 bytes in all.
    return urllib.parse.quote(data, safe='*@').replace('~', '%7E').encode('ascii')


def jis_x0212(text):
    return text.encode('iso2022_jp_ext').replace(b'\x1b$(D', b'\x1b$)D')


def prefix_fitting(text, codec, size):
    """The longest prefix of `text` whose form in `codec` has at most `size` bytes."""
    lo, hi = 0, min(len(text), size)
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if len(text[:mid].encode(codec)) <= size:
            lo = mid
        else:
            hi = mid - 1
    return text[:lo]


# Real documents

# Japanese texts that Debian packages ship: (package, file pattern, 'troff', 'html' or 'text').
DOCUMENTS = [
    ('manpages-ja', '/usr/share/man/ja/man[1-9]/*.gz', 'troff'),
    ('manpages-ja-dev', '/usr/share/man/ja/man[1-9]/*.gz', 'troff'),
    ('debian-reference-ja', '/usr/share/debian-reference/debian-reference.ja.txt.gz', 'text'),
    ('developers-reference-ja', '/usr/share/developers-reference/ja/developers-reference.txt.gz', 'text'),
    ('maint-guide-ja', '/usr/share/doc/maint-guide-ja/maint-guide.ja.txt.gz', 'text'),
    ('debian-faq-ja', '/usr/share/doc/debian/FAQ/debian-faq.ja.txt.gz', 'text'),
    ('debian-policy-ja', '/usr/share/doc/debian-policy/ja/policy.html/_sources/*.rst.txt', 'text'),
    ('gimp-help-ja', '/usr/share/gimp/2.0/help/ja/*.html', 'html'),
]
# What the packages above need beside them: gimp-help-ja wants a browser, and a small one keeps
# the whole of an image editor out.
DOCUMENT_HELPERS = ['w3m']
DOCUMENT_PACKAGES = sorted({package for package, _, _ in DOCUMENTS})


def document_files():
    """(path, kind) of every document the packages in DOCUMENTS installed, each file once, in a
    fixed order. Only the packages' own files: other packages' Japanese pages would make the
    corpus differ from machine to machine."""
    seen, files = set(), []
    for package, pattern, kind in DOCUMENTS:
        try:
            listed = subprocess.run(['dpkg-query', '-L', package], capture_output=True, text=True).stdout.split('\n')
        except OSError:  # no dpkg here
            listed = []
        for path in sorted(p for p in listed if fnmatch.fnmatch(p, pattern)):
            real = os.path.realpath(path)
            if real not in seen and os.path.isfile(real):
                seen.add(real)
                files.append((real, kind))
    return files


def read_document(path):
    data = gzip.open(path).read() if path.endswith('.gz') else open(path, 'rb').read()
    return data.decode('utf-8', errors='replace')


# Requests whose arguments are text to keep (the font macros join theirs without a space).
TROFF_TEXT = {'SH', 'SS', 'B', 'I', 'SM', 'SB', 'IP', 'TP', 'Nm', 'Nd', 'Sh', 'Ss'}
TROFF_JOINED = {'BR', 'RB', 'BI', 'IB', 'IR', 'RI'}
TROFF_GLYPHS = {'em': '\u2014', 'en': '-', 'hy': '-', 'mi': '-', 'aq': "'", 'dq': '"', 'lq': '\u201c',
                'rq': '\u201d', 'oq': '\u2018', 'cq': '\u2019', 'bu': '\u30fb', 'co': '(C)', 'rg': '(R)',
                'tm': '(TM)', 'ti': '~', 'ha': '^', 'ga': '`', 'ul': '_', 'bv': '|', 'sl': '/', 'rs': '\\',
                'mu': '\u00d7', 'di': '\u00f7', 'de': '\u00b0', 'ra': '\u2192', 'la': '\u2190', 'ua': '\u2191',
                'da': '\u2193', 'pl': '+', 'eq': '=', '<=': '<=', '>=': '>=', 'fo': '<<', 'fc': '>>'}
TROFF_ESCAPE = re.compile(r'\\(?:f(?:\[[^\]]*\]|\(..|.)|s[-+]?\d+|\*(?:\[[^\]]*\]|\(..|.)|\((..)|\[([^\]]*)\]'
                          r'|n(?:\(..|.)|[kz](?:.)|[hvwlLo]\'[^\']*\'|(.))')


def troff_escape(m):
    name = m.group(1) or m.group(2)
    if name is not None:
        return TROFF_GLYPHS.get(name, '')
    c = m.group(3)
    if c is None:
        return ''  # fonts, sizes, strings, registers and motions carry no text
    return {'-': '-', 'e': '\\', '\\': '\\', ' ': ' ', '~': ' ', '0': ' ', '.': '.', "'": "'", '`': '`',
            't': '\t', '"': ''}.get(c, '')


def strip_troff(source):
    """The text of a manual page: requests and escapes removed, each source line kept as a line
    as the page source breaks it (no filling), so line lengths are those of the file."""
    lines, skipping = [], False
    for line in source.split('\n'):
        if skipping:
            skipping = line.strip() != '..'
            continue
        if line.startswith(('.\\"', "'\\\"", '.\\}', '\\"')):
            continue
        if line[:1] in ('.', "'"):
            words = line[1:].split(None, 1)
            if not words:
                continue
            request, rest = words[0], words[1] if len(words) > 1 else ''
            if request in ('de', 'de1', 'am', 'ig'):
                skipping = True
                continue
            if request in TROFF_TEXT or request in TROFF_JOINED:
                args = re.findall(r'"((?:[^"]|"")*)"|(\S+)', rest)
                args = [a or b for a, b in args]
                if request in ('IP', 'TP'):
                    args = args[:1]
                line = ('' if request in TROFF_JOINED else ' ').join(args)
            else:
                continue
        if '\\' in line:
            if line.rstrip().endswith('\\c'):
                line = line.rstrip()[:-2]
            line = TROFF_ESCAPE.sub(troff_escape, line)
        lines.append(line.rstrip())
    return '\n'.join(lines) + '\n'


class HtmlText(html.parser.HTMLParser):
    """The text of a page: tags dropped, a line break where a block ends, scripts left out."""
    BLOCKS = {'p', 'div', 'br', 'li', 'tr', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'pre', 'dt', 'dd', 'title', 'table'}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts, self.hidden = [], 0

    def handle_starttag(self, tag, attrs):
        self.hidden += tag in ('script', 'style')
        if tag in self.BLOCKS:
            self.parts.append('\n')

    def handle_endtag(self, tag):
        self.hidden -= tag in ('script', 'style') and self.hidden > 0
        if tag in self.BLOCKS:
            self.parts.append('\n')

    def handle_data(self, data):
        if not self.hidden:
            self.parts.append(data)


def strip_html(source):
    parser = HtmlText()
    parser.feed(source)
    text = ''.join(parser.parts)
    # Markup's indentation and blank lines are not the page's text.
    lines = [' '.join(line.split()) for line in text.split('\n')]
    return '\n'.join(line for line in lines if line) + '\n'


def document_alphabet():
    """Every character the documents may keep: tab, line feed, printable ASCII, and each JIS X
    0208 character on which the codecs agree with the arithmetic (x0208_char)."""
    ascii_ = '\t\n' + ''.join(chr(c) for c in range(0x20, 0x7F))
    for c in ascii_:
        assert c.encode('shift_jis') == c.encode('euc_jp') == c.encode('iso2022_jp') == c.encode(), repr(c)
    kept = set(ascii_)
    for row in range(0x21, 0x75):
        kept.update(x0208_row(row))
    return kept


def real_documents(rng, least):
    """The installed documents as one text of at least `least` characters when there are any
    (repeated from the start when they hold fewer), else ''. Also (files, characters read,
    characters kept, bytes of the distinct text in Shift_JIS) for the note."""
    files = document_files()
    alphabet = document_alphabet()
    texts, read, kept = [], 0, 0
    for path, kind in files:
        text = read_document(path).replace('\r\n', '\n')
        if kind == 'troff':
            text = strip_troff(text)
        elif kind == 'html':
            text = strip_html(text)
        read += len(text)
        text = ''.join(c for c in text if c in alphabet)
        kept += len(text)
        # A manual page that only names another (".so man3/x.3") keeps nothing worth timing.
        if text.strip():
            texts.append(text)
    rng.shuffle(texts)
    whole = ''.join(texts)
    if not whole:
        return '', (len(files), read, kept, 0)
    return whole * (least // len(whole) + 1), (len(files), read, kept, len(whole.encode('shift_jis')))


# What a Japanese text is made of, measured on its Shift_JIS form.
RUNS = re.compile(rb'(?P<ascii>[\x00-\x7f]+)|(?P<two>(?:[\x81-\x9f\xe0-\xfc][\x40-\xfc])+)|(?P<kana>[\xa1-\xdf]+)|.',
                  re.DOTALL)


def makeup(sjis):
    """ASCII share, mean run lengths (in characters) and mean line length (in bytes). A run of
    ASCII counts its line breaks: a converter passes them as it passes any ASCII byte."""
    runs = {'ascii': [0, 0], 'two': [0, 0], 'kana': [0, 0]}
    for m in RUNS.finditer(sjis):
        kind = m.lastgroup
        if kind in runs:
            runs[kind][0] += 1
            runs[kind][1] += m.end() - m.start()
    lines = sjis.count(b'\n') or 1

    def mean(kind, width):
        count, size = runs[kind]
        return size / width / count if count else 0.0

    return {'bytes': len(sjis), 'ascii_share': runs['ascii'][1] / max(len(sjis), 1),
            'ascii_run': mean('ascii', 1), 'two_byte_run': mean('two', 2), 'two_byte_runs': runs['two'][0],
            'kana_share': runs['kana'][1] / max(len(sjis), 1), 'line': len(sjis) / lines}


# What runs on the corpus

PAIRS = [('sjis', 'euc', 0, 2), ('euc', 'sjis', 2, 0), ('sjis', 'jis', 0, 1), ('jis', 'sjis', 1, 0),
         ('euc', 'jis', 2, 1), ('jis', 'euc', 1, 2)]
NAMES = {'sjis': 'Shift_JIS', 'euc': 'EUC-JP', 'jis': 'JIS'}


def cases(documents=True):
    """(id, function, args, input kind, expected kind or '-') for zedbench and the native runs:
    the generated texts' cases, then the real documents' (when `documents`)."""
    rows = generated_cases()
    if documents:
        rows += [(case, function, args, kind, expected) for case, function, args, kind, expected, _ in document_cases()]
    return rows


def document_cases():
    """The real documents' cases, each with the generated case it stands beside (or '-')."""
    rows = []
    for text, label, twin in (('doc', 'documents', 'Japanese'), ('dochk', 'documents, half-width kana',
                                                                  'half-width kana')):
        for src, dst, before, after in PAIRS:
            name = f'{NAMES[src]} -> {NAMES[dst]}'
            rows.append((f'{name}, {label}', 'Zed_KCConvert', [before, after], f'{text}-{src}', f'{text}-{dst}',
                         f'{name}, {twin}'))
    for src, dst, _, after in PAIRS:
        name = f'detected -> {NAMES[dst]}, '
        rows.append((name + f'documents {NAMES[src]}', 'Zed_KCConvert', [-1, after], f'doc-{src}', f'doc-{dst}',
                     name + f'Japanese {NAMES[src]}'))
    for kind, label, twin in (('doc-sjis', 'documents Shift_JIS', 'Japanese Shift_JIS'),
                              ('doc-euc', 'documents EUC-JP', 'Japanese EUC-JP'),
                              ('doc-jis', 'documents JIS', 'Japanese JIS'),
                              ('dochk-sjis', 'documents, half-width kana Shift_JIS', 'half-width kana Shift_JIS')):
        rows.append((f'KCCheck, {label}', 'Zed_KCCheck', [], kind, '-', f'KCCheck, {twin}'))
    for options in range(8):
        flags = ''.join(str(options >> k & 1) for k in (2, 1, 0))
        rows.append((f'KCCheckEx {flags}, documents, half-width kana Shift_JIS', 'Zed_KCCheckEx', list(map(int, flags)),
                     'dochk-sjis', '-', f'KCCheckEx {flags}, half-width kana Shift_JIS'))
    rows += [
        ('AsciiToKanji, documents', 'Zed_AsciiToKanji', [], 'doc-sjis', '-', 'AsciiToKanji, Japanese'),
        ('KanjiToAscii, documents, full-width ASCII', 'Zed_KanjiToAscii', [], 'docwide-sjis', '-',
         'KanjiToAscii, full-width ASCII'),
        ('KanjiToAscii, documents', 'Zed_KanjiToAscii', [], 'doc-sjis', '-', 'KanjiToAscii, Japanese'),
        ('KanaToKanji, documents, half-width kana', 'Zed_KanaToKanji', [], 'dochk-sjis', '-',
         'KanaToKanji, half-width kana'),
        ('KanaToKanji, documents', 'Zed_KanaToKanji', [], 'doc-sjis', 'doc-sjis', 'KanaToKanji, Japanese'),
        ('BASE64Encode, documents', 'Zed_BASE64Encode', [], 'doc-sjis', 'doc-b64', 'BASE64Encode, random'),
        ('BASE64Decode, documents', 'Zed_BASE64Decode', [], 'doc-b64', 'doc-sjis', 'BASE64Decode, random'),
        ('URLEncode, documents Shift_JIS', 'Zed_URLEncode', [], 'doc-sjis', 'doc-pct', 'URLEncode, random'),
        ('URLDecode, documents Shift_JIS', 'Zed_URLDecode', [], 'doc-pct', 'doc-sjis', 'URLDecode, random'),
    ]
    styles = {'cr': ('CR', 0), 'crlf': ('CR LF', 1), 'lf': ('LF', 2)}
    for src, dst in (('lf', 'crlf'), ('lf', 'cr'), ('lf', 'lf'), ('crlf', 'lf'), ('crlf', 'cr')):
        name = f'CRConvert {styles[src][0]} -> {styles[dst][0]}'
        rows.append((f'{name}, documents', 'Zed_CRConvert', [styles[dst][1]], 'doc-sjis' if src == 'lf' else f'doc-{src}',
                     'doc-sjis' if dst == 'lf' else f'doc-{dst}', name))
    return rows


def generated_cases():
    rows = []
    for text, label in (('ja', 'Japanese'), ('hk', 'half-width kana')):
        for src, dst, before, after in PAIRS:
            rows.append((f'{NAMES[src]} -> {NAMES[dst]}, {label}', 'Zed_KCConvert', [before, after],
                         f'{text}-{src}', f'{text}-{dst}'))
    rows.append(('EUC-JP -> JIS, with JIS X 0212', 'Zed_KCConvert', [2, 1], 'x0212-euc', 'x0212-jis'))
    rows.append(('JIS -> EUC-JP, with JIS X 0212', 'Zed_KCConvert', [1, 2], 'x0212-jis', 'x0212-euc'))
    rows.append(('EUC-JP -> Shift_JIS, with JIS X 0212', 'Zed_KCConvert', [2, 0], 'x0212-euc', '-'))
    rows.append(('JIS -> Shift_JIS, with JIS X 0212', 'Zed_KCConvert', [1, 0], 'x0212-jis', '-'))
    for src, dst, before, after in PAIRS:
        rows.append((f'{NAMES[src]} -> {NAMES[dst]}, ASCII', 'Zed_KCConvert', [before, after], 'en-lf', 'en-lf'))
    for src, dst, _, after in PAIRS:
        rows.append((f'detected -> {NAMES[dst]}, Japanese {NAMES[src]}', 'Zed_KCConvert', [-1, after],
                     f'ja-{src}', f'ja-{dst}'))
    texts = {'ja-sjis': 'Japanese Shift_JIS', 'ja-euc': 'Japanese EUC-JP', 'ja-jis': 'Japanese JIS',
             'hk-sjis': 'half-width kana Shift_JIS', 'en-lf': 'ASCII'}
    for kind, label in texts.items():
        rows.append((f'KCCheck, {label}', 'Zed_KCCheck', [], kind, '-'))
    # The options HkanaSJIS, HkanaEUC and priorityEUC, as 0 and 1 in that order.
    for options in range(8):
        flags = [options >> 2 & 1, options >> 1 & 1, options & 1]
        rows.append((f'KCCheckEx {"".join(map(str, flags))}, {texts["hk-sjis"]}', 'Zed_KCCheckEx', flags,
                     'hk-sjis', '-'))
    rows.append(('KCCheckEx 000, ASCII', 'Zed_KCCheckEx', [0, 0, 0], 'en-lf', '-'))
    rows += [
        ('AsciiToKanji, ASCII', 'Zed_AsciiToKanji', [], 'en-lf', 'en-wide'),
        ('AsciiToKanji, Japanese', 'Zed_AsciiToKanji', [], 'ja-sjis', '-'),
        ('KanjiToAscii, full-width ASCII', 'Zed_KanjiToAscii', [], 'en-wide', 'en-lf'),
        ('KanjiToAscii, ASCII', 'Zed_KanjiToAscii', [], 'en-lf', 'en-lf'),
        ('KanjiToAscii, Japanese', 'Zed_KanjiToAscii', [], 'ja-sjis', '-'),
        ('KanaToKanji, half-width kana', 'Zed_KanaToKanji', [], 'hk-sjis', '-'),
        ('KanaToKanji, ASCII', 'Zed_KanaToKanji', [], 'en-lf', 'en-lf'),
        ('KanaToKanji, Japanese', 'Zed_KanaToKanji', [], 'ja-sjis', 'ja-sjis'),
        ('BASE64Encode, random', 'Zed_BASE64Encode', [], 'random', 'random-b64'),
        ('BASE64Encode, ASCII', 'Zed_BASE64Encode', [], 'en-lf', '-'),
        ('BASE64Decode, random', 'Zed_BASE64Decode', [], 'random-b64', 'random'),
        ('URLEncode, random', 'Zed_URLEncode', [], 'random', 'random-pct'),
        ('URLEncode, ASCII', 'Zed_URLEncode', [], 'en-lf', '-'),
        ('URLDecode, random', 'Zed_URLDecode', [], 'random-pct', 'random'),
        ('URLDecode, ASCII', 'Zed_URLDecode', [], 'en-lf', 'en-lf'),
    ]
    styles = [('cr', 'CR'), ('crlf', 'CR LF'), ('lf', 'LF')]
    for src, src_name in styles:
        for after, (dst, dst_name) in enumerate(styles):
            rows.append((f'CRConvert {src_name} -> {dst_name}', 'Zed_CRConvert', [after], f'en-{src}', f'en-{dst}'))
    for after, (_, dst_name) in enumerate(styles):
        rows.append((f'CRConvert LF -> {dst_name}, Japanese', 'Zed_CRConvert', [after], 'ja-sjis', '-'))
    return rows


ICONV = {'sjis': 'SHIFT_JIS', 'euc': 'EUC-JP', 'jis': 'ISO-2022-JP'}
ICONV_HK = {'sjis': 'SHIFT_JIS', 'euc': 'EUC-JP', 'jis': 'ISO-2022-JP-3'}
ICU = {'sjis': 'Shift_JIS', 'euc': 'EUC-JP', 'jis': 'ISO-2022-JP'}
ICU_HK = {'sjis': 'Shift_JIS', 'euc': 'EUC-JP', 'jis': 'JIS7'}


def peers(documents=True):
    """(case id, peer name, operation, arguments, input kind) for the native peers program."""
    rows = []
    texts = [('ja', 'Japanese', ICONV, ICU), ('hk', 'half-width kana', ICONV_HK, ICU_HK)]
    if documents:
        texts += [('doc', 'documents', ICONV, ICU), ('dochk', 'documents, half-width kana', ICONV_HK, ICU_HK)]
    for text, label, iconv, icu in texts:
        for src, dst, _, _ in PAIRS:
            case = f'{NAMES[src]} -> {NAMES[dst]}, {label}'
            rows.append((case, 'iconv(3)', 'iconv', f'{iconv[src]} {iconv[dst]}', f'{text}-{src}'))
            rows.append((case, 'ICU ucnv_convertEx', 'icu', f'{icu[src]} {icu[dst]}', f'{text}-{src}'))
    rows += [
        ('BASE64Encode, random', 'OpenSSL EVP_EncodeBlock', 'base64-encode', '-', 'random'),
        ('BASE64Decode, random', 'OpenSSL EVP_DecodeBlock', 'base64-decode', '-', 'random-b64'),
        ('URLEncode, random', 'libcurl curl_easy_escape', 'url-encode', '-', 'random'),
        ('URLEncode, ASCII', 'libcurl curl_easy_escape', 'url-encode', '-', 'en-lf'),
        ('URLDecode, random', 'libcurl curl_easy_unescape', 'url-decode', '-', 'random-pct'),
        ('URLDecode, ASCII', 'libcurl curl_easy_unescape', 'url-decode', '-', 'en-lf'),
    ]
    if documents:
        rows += [
            ('BASE64Encode, documents', 'OpenSSL EVP_EncodeBlock', 'base64-encode', '-', 'doc-sjis'),
            ('BASE64Decode, documents', 'OpenSSL EVP_DecodeBlock', 'base64-decode', '-', 'doc-b64'),
            ('URLEncode, documents Shift_JIS', 'libcurl curl_easy_escape', 'url-encode', '-', 'doc-sjis'),
            ('URLDecode, documents Shift_JIS', 'libcurl curl_easy_unescape', 'url-decode', '-', 'doc-pct'),
        ]
    for size_kind in ('en-lf',):
        rows.append(('memcpy', 'memcpy', 'memcpy', '-', size_kind))
        rows.append(('byte loop', 'byte loop', 'byte-loop', '-', size_kind))
    return rows


def write_table(path, rows):
    with open(path, 'w', encoding='utf-8') as f:
        for row in rows:
            cells = [' '.join(map(str, c)) if isinstance(c, list) else str(c) for c in row]
            f.write('\t'.join(c or '-' for c in cells) + '\n')


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter,
                                 usage='python3 bench/corpus.py OUT_DIR | --sources')
    ap.add_argument('out_dir', metavar='OUT_DIR', nargs='?', help='the folder the corpus is written into')
    ap.add_argument('--sources', action='store_true', help='list the installed documents read, with their sizes')
    args = ap.parse_args()
    if args.sources:
        for path, kind in document_files():
            print(f'{os.path.getsize(path)}\t{kind}\t{path}')
        return
    if not args.out_dir:
        ap.error('no output folder given')
    out = args.out_dir
    os.makedirs(out, exist_ok=True)
    rng = random.Random(SEED)
    pools = checked_pools()
    *_, x0212, forms = pools

    # One Japanese text long enough for every form of the largest size.
    ja = japanese_text(rng, pools, LARGEST + LARGEST // 4)
    # A twentieth of the level 1 kanji are written with JIS X 0212 kanji in the x0212 text.
    kanji1 = pools[2]
    swapped = rng.sample(kanji1, len(kanji1) // 20)
    x0212_table = {ord(k): c for k, c in zip(swapped, rng.sample(x0212, len(swapped)))}
    hk_table = {ord(full): half for full, half in forms.items()}
    en = english_text(rng, LARGEST)
    noise = rng.randbytes(LARGEST)
    # The documents have a generator of their own, so the generated texts stay as they were.
    doc, (doc_files, doc_read, doc_kept, doc_bytes) = real_documents(random.Random(SEED), LARGEST + LARGEST // 4)
    if not doc:
        print(f'corpus.py: no documents installed (packages: {" ".join(DOCUMENT_PACKAGES)}); '
              'the corpus has the generated texts only', file=sys.stderr)

    def write(kind, size_name, data):
        with open(os.path.join(out, f'{kind}-{size_name}'), 'wb') as f:
            f.write(data)

    makeups = []
    for size_name, size in SIZES:
        def padded(text, codec):
            # Filled up with ASCII to exactly `size` bytes in `codec`.
            cut = prefix_fitting(text, codec, size)
            return cut + 'x' * (size - len(cut.encode(codec)))

        t = padded(ja, 'shift_jis')
        write('ja-sjis', size_name, t.encode('shift_jis'))
        write('ja-euc', size_name, t.encode('euc_jp'))
        write('ja-jis', size_name, t.encode('iso2022_jp'))
        if size >= 1 << 20:
            makeups.append(('generated', size_name, makeup(t.encode('shift_jis'))))
        t = padded(ja.translate(hk_table), 'shift_jis')
        write('hk-sjis', size_name, t.encode('shift_jis'))
        write('hk-euc', size_name, t.encode('euc_jp'))
        write('hk-jis', size_name, t.encode('iso2022_jp_ext'))
        t = padded(ja.translate(x0212_table), 'euc_jp')
        write('x0212-euc', size_name, t.encode('euc_jp'))
        write('x0212-jis', size_name, jis_x0212(t))
        e = en[:size].encode('ascii')
        write('en-lf', size_name, e)
        write('en-crlf', size_name, e.replace(b'\n', b'\r\n'))
        write('en-cr', size_name, e.replace(b'\n', b'\r'))
        write('en-wide', size_name, widened(e.decode('ascii')).encode('shift_jis'))
        r = noise[:size]
        write('random', size_name, r)
        write('random-b64', size_name, base64.b64encode(r))
        write('random-pct', size_name, percent_encoded(r))
        if not doc:
            continue
        t = padded(doc, 'shift_jis')
        sjis = t.encode('shift_jis')
        write('doc-sjis', size_name, sjis)
        write('doc-euc', size_name, t.encode('euc_jp'))
        write('doc-jis', size_name, t.encode('iso2022_jp'))
        write('doc-crlf', size_name, sjis.replace(b'\n', b'\r\n'))
        write('doc-cr', size_name, sjis.replace(b'\n', b'\r'))
        write('doc-b64', size_name, base64.b64encode(sjis))
        write('doc-pct', size_name, percent_encoded(sjis))
        if size >= 1 << 20:
            makeups.append(('documents', size_name, makeup(sjis)))
        t = padded(doc.translate(hk_table), 'shift_jis')
        write('dochk-sjis', size_name, t.encode('shift_jis'))
        write('dochk-euc', size_name, t.encode('euc_jp'))
        write('dochk-jis', size_name, t.encode('iso2022_jp_ext'))
        if size >= 1 << 20:
            makeups.append(('documents, half-width kana', size_name, makeup(t.encode('shift_jis'))))
        t = padded(widened(doc), 'shift_jis')
        write('docwide-sjis', size_name, t.encode('shift_jis'))
        if size >= 1 << 20:
            makeups.append(('documents, full-width ASCII', size_name, makeup(t.encode('shift_jis'))))
    write_table(os.path.join(out, 'cases.tsv'), cases(documents=bool(doc)))
    write_table(os.path.join(out, 'peers.tsv'), peers(documents=bool(doc)))
    write_table(os.path.join(out, 'sizes.tsv'), SIZES)
    with open(os.path.join(out, 'makeup.tsv'), 'w', encoding='utf-8') as f:
        f.write('text\tsize\tbytes\tascii_share\tascii_run\ttwo_byte_run\ttwo_byte_runs\tkana_share\tline\n')
        for text, size_name, m in makeups:
            f.write(f'{text}\t{size_name}\t{m["bytes"]}\t{m["ascii_share"]:.4f}\t{m["ascii_run"]:.2f}\t'
                    f'{m["two_byte_run"]:.2f}\t{m["two_byte_runs"]}\t{m["kana_share"]:.4f}\t{m["line"]:.2f}\n')
        f.write(f'# documents: {doc_files} files, {doc_read:,} characters of text after markup, {doc_kept:,} kept, '
                f'{doc_bytes:,} bytes in Shift_JIS\n')


if __name__ == '__main__':
    main()
