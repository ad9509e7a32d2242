#!/usr/bin/env python3
"""The page's results are the DLL's: a table of inputs through the playground in headless
Chromium and through zedhost under Wine, every output byte compared.

usage: compare.py --site SITE --root SOURCE --bin WIN32-BIN --prefix WINEPREFIX --work DIR [--node NODE]

The table: every zed-example of README.md and docs/*.md (read as tests/docs/check_docs.py reads
them), and a few hundred inputs made from a fixed seed for each function and each set of its
arguments, built from the units the functions care about (Shift_JIS, EUC-JP and JIS characters,
shifts, half-width katakana, line breaks, Base64 and percent escapes, random bytes, and units cut
short by the end). zedhost converts each folder of inputs in one start (--out-dir), and answers
detection for a folder with `guess --json`; the page runs the same calls in one batch. The test
also takes screenshots of the page (DIR/shots) and prints the time per call on both sides.
"""
import argparse
import base64
import concurrent.futures
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

SEED = 13

FUNCTIONS = ["Zed_CRConvert", "Zed_AsciiToKanji", "Zed_KanjiToAscii", "Zed_KanaToKanji", "Zed_KCCheckEx",
             "Zed_KCCheck", "Zed_KCConvert", "Zed_BASE64Encode", "Zed_BASE64Decode", "Zed_URLEncode", "Zed_URLDecode"]
CANONICAL = {f.lower(): f for f in FUNCTIONS}
OPTION_SETS = [(s, e, p) for s in (0, 1) for e in (0, 1) for p in (0, 1)]
# Typed into the page: kanji, kana of both widths, full-width forms, ASCII and a line break.
TYPED_TEXT = "日本語のテキスト、ｶﾀｶﾅ（半角）とＡＢＣ全角。\nASCII 123 ~\\ 第２行"


# ----------------------------------------------------------------------------------------------
# The inputs

def sjis_pair(r):
    lead = r.choice([r.randint(0x81, 0x9F), r.randint(0xE0, 0xEF), r.randint(0xF0, 0xFC)])
    return bytes([lead, r.choice([r.randint(0x40, 0x7E), r.randint(0x80, 0xFC), r.randint(0, 0xFF)])])


def euc_pair(r):
    return bytes([r.randint(0xA1, 0xFE), r.choice([r.randint(0xA1, 0xFE), r.randint(0, 0xFF)])])


def jis_text(r):
    shifts = [b"\x1b(B", b"\x1b(J", b"\x1b(I", b"\x1b$@", b"\x1b$B", b"\x1b$)D", b"\x1b$(D", b"\x0e", b"\x0f"]
    out = b""
    for _ in range(r.randint(1, 4)):
        out += r.choice(shifts) + bytes(r.randint(0x21, 0x7E) for _ in range(r.randint(0, 6)))
    return out


def base64_text(r):
    raw = bytes(r.randint(0, 255) for _ in range(r.randint(0, 30)))
    text = base64.b64encode(raw)
    if r.random() < 0.4 and text:
        k = r.randrange(len(text) + 1)
        text = text[:k] + r.choice([b"\r\n", b" ", b"=", b"==", b"-_", b"\x80", b"%"]) + text[k:]
    if r.random() < 0.2:
        text = text[: r.randrange(len(text) + 1)]
    return text


def percent_text(r):
    out = b""
    for _ in range(r.randint(1, 8)):
        out += r.choice([b"%" + bytes(r.choice(b"0123456789abcdefABCDEFGgZz%+ ") for _ in range(2)),
                         b"%" + bytes([r.randint(0, 255)]), b"+", b"a", b"%82%A0", b"~"])
    return out


ATOMS = {
    "ascii": lambda r: bytes(r.randint(0x20, 0x7E) for _ in range(r.randint(1, 12))),
    "breaks": lambda r: r.choice([b"\r", b"\n", b"\r\n", b"\n\r", b"\r\r\n"]),
    "sjis": sjis_pair,
    "sjis_text": lambda r: "日本語のテキスト、第２行".encode("shift_jis")[: r.randint(2, 24)],
    "kana": lambda r: bytes(r.randint(0xA1, 0xDF) for _ in range(r.randint(1, 5))),
    "voiced": lambda r: bytes([r.randint(0xB3, 0xCE), r.choice([0xDE, 0xDF])]),
    "fullwidth": lambda r: bytes(r.choice([[0x82, r.randint(0x4F, 0x9A)], [0x81, r.randint(0x40, 0x97)]])),
    "euc": euc_pair,
    "euc_text": lambda r: "日本語のテキスト、第２行".encode("euc_jp")[: r.randint(2, 24)],
    "ss2": lambda r: bytes([0x8E, r.choice([r.randint(0xA1, 0xDF), r.randint(0, 0xFF)])]),
    "ss3": lambda r: bytes([0x8F, r.randint(0xA1, 0xFE), r.randint(0xA1, 0xFE)]),
    "jis": jis_text,
    "esc": lambda r: r.choice([b"\x1b", b"\x1b$", b"\x1b(", b"\x1b)", b"\x1bx", b"\x1b$)"]),
    "base64": base64_text,
    "percent": percent_text,
    "random": lambda r: bytes(r.randint(0, 255) for _ in range(r.randint(1, 8))),
}
# The units each family is fed most; every input may hold any unit.
FAMILY = {
    "lineend": ["ascii", "breaks", "breaks", "sjis", "random"],
    "width": ["ascii", "sjis", "sjis_text", "kana", "voiced", "fullwidth", "random", "breaks"],
    "kanji": ["ascii", "sjis", "sjis_text", "kana", "euc", "euc_text", "ss2", "ss3", "jis", "esc", "breaks", "random"],
    "base64": ["base64", "base64", "ascii", "random"],
    "url": ["percent", "percent", "ascii", "sjis", "random"],
}
# Units cut short by the end: a lead byte, SS2, SS3 and one byte, a shift begun, a "%" and one digit.
ENDINGS = [b"\x82", b"\xa4", b"\x8e", b"\x8f\xa1", b"\x1b$", b"\x1b$)", b"%", b"%4", b"\xb6", b"Q", b"QU="]


def make_input(r, family, long=False):
    units = FAMILY[family]
    out = b""
    target = r.randint(200, 3000) if long else r.choice([0, 1, 2, 3, 5, 8, 16, 40, 100])
    while len(out) < target:
        atom = r.choice(units) if r.random() < 0.85 else r.choice(list(ATOMS))
        out += ATOMS[atom](r)
    if r.random() < 0.25:
        out += r.choice(ENDINGS)
    return out


def arguments_of(name):
    """The argument sets each function is run with."""
    if name == "Zed_CRConvert":
        return [[0], [1], [2], [3], [-1]]
    if name == "Zed_KCConvert":
        sets = [[b, a] for b in (0, 1, 2) for a in (0, 1, 2)]
        sets += [[b, a] for b in (-1, -2, -3, -6, -8, -14, -2147483648) for a in (0, 1, 2)]
        return sets + [[3, 0], [0, 3], [0, -1], [-1, 5]]
    return [[]]


def family_of(name):
    return {"Zed_CRConvert": "lineend", "Zed_BASE64Encode": "base64", "Zed_BASE64Decode": "base64",
            "Zed_URLEncode": "url", "Zed_URLDecode": "url", "Zed_AsciiToKanji": "width",
            "Zed_KanjiToAscii": "width", "Zed_KanaToKanji": "width"}.get(name, "kanji")


def docs_examples(root):
    """(name, args, input) of every zed-example in README.md and docs/*.md."""
    sys.path.insert(0, os.path.join(root, "tests", "docs"))
    import check_docs
    pages = [os.path.join(root, "README.md")]
    docs = os.path.join(root, "docs")
    pages += [os.path.join(docs, f) for f in sorted(os.listdir(docs)) if f.endswith(".md")]
    out = []
    for page in pages:
        for block in check_docs.read_blocks(page, os.path.relpath(page, root)):
            if block.kind != "zed-example":
                continue
            ex = check_docs.Example(block)
            args = [1 if a.lower() == "true" else 0 if a.lower() == "false" else int(a) for a in ex.args]
            out.append((CANONICAL[ex.name.lower()], args, ex.input, block.where()))
    return out


# ----------------------------------------------------------------------------------------------
# zedhost

class Zedhost:
    def __init__(self, bin_dir, prefix, root):
        self.run = [os.path.join(root, "cmake", "wine-run"), prefix, os.path.join(bin_dir, "zedhost.exe")]

    def __call__(self, *args):
        # Into files, not pipes: a Wine server that this start leaves running would hold a pipe
        # open long after zedhost has ended.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            p = subprocess.run(self.run + list(args), stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=600)
            out.seek(0)
            err.seek(0)
            if p.returncode != 0:
                raise SystemExit(f"zedhost {' '.join(args)} failed ({p.returncode}): {err.read().decode(errors='replace')[-600:]}")
            return out.read()


def folder_name(name, args):
    return name + "".join("_" + str(a).replace("-", "m") for a in args)


def corpus_timing(a, here):
    """The page's time per call on the benchmark corpus's 1K and 64K files, case by case, beside
    zedbench's median for the DLL under Wine where its figures are given."""
    dll = {}
    if a.zedbench:
        with open(a.zedbench) as f:
            for line in f:
                what, ident, size, *rest = line.rstrip("\n").split("\t")
                if what == "call":
                    dll[(ident, size)] = float(rest[4])
    cases, keys = [], []
    with open(os.path.join(a.corpus, "cases.tsv")) as f:
        for line in f:
            label, name, args, source, expected = line.rstrip("\n").split("\t")
            for size in ("1K", "64K"):
                with open(os.path.join(a.corpus, f"{source}-{size}"), "rb") as g:
                    data = g.read()
                cases.append({"name": name, "args": [] if args == "-" else [int(x) for x in args.split()],
                              "input": base64.b64encode(data).decode()})
                want = None
                if expected != "-":
                    with open(os.path.join(a.corpus, f"{expected}-{size}"), "rb") as g:
                        want = g.read()
                keys.append((label, size, want))
    cases_file = os.path.join(a.work, "corpus-cases.json")
    with open(cases_file, "w") as f:
        json.dump(cases, f)
    each = {}
    for way, extra in (("fast", []), ("plain", ["--plain", "1"])):
        out = os.path.join(a.work, f"corpus-page-{way}.json")
        subprocess.run([a.node, os.path.join(here, "drive.mjs"), "--site", a.site, "--cases", cases_file, "--out", out,
                        "--min-ms", "40"] + extra, check=True, timeout=1200)
        with open(out) as f:
            got = json.load(f)
        each[way] = got["each"]
        # The corpus's expected files are Python's codecs' forms of the same text.
        for (label, size, want), r in zip(keys, got["results"]):
            if want is not None and base64.b64decode(r["bytes"]) != want:
                raise SystemExit(f"{way}: {label} {size}: the page's output is not the expected file")
    lines = ["| case | size | page us/call | page, plain loops | DLL under Wine us/call | page / DLL |",
             "|---|---|---|---|---|---|"]
    for (label, size, _), fast, plain in zip(keys, each["fast"], each["plain"]):
        d = dll.get((label, size))
        dll_text = f"{d * 1e6:.2f} | {fast * 1e3 / (d * 1e6):.1f}" if d else "- | -"
        lines.append(f"| {label} | {size} | {fast * 1e3:.2f} | {plain * 1e3:.2f} | {dll_text} |")
    with open(os.path.join(a.work, "timing.md"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return lines


def main():
    ap = argparse.ArgumentParser()
    for opt in ("site", "root", "bin", "prefix", "work"):
        ap.add_argument("--" + opt, required=True)
    ap.add_argument("--node", default="node")
    ap.add_argument("--per-function", type=int, default=300)
    ap.add_argument("--corpus", help="the benchmark corpus (bench/corpus.py): time the page on its 1K and 64K files")
    ap.add_argument("--zedbench", help="zedbench's figures for the same corpus, to print beside the page's")
    a = ap.parse_args()
    prefix = os.path.abspath(a.prefix)
    work = os.path.abspath(a.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    zedhost = Zedhost(a.bin, prefix, a.root)
    r = random.Random(SEED)

    # The table: (name, args, input, where) with where naming the docs block or "generated".
    table = [c for c in docs_examples(a.root) if CANONICAL[c[0].lower()] not in ("Zed_KCCheck", "Zed_KCCheckEx")]
    detect_inputs = [c[2] for c in docs_examples(a.root)]
    docs_count = len(docs_examples(a.root))
    for name in FUNCTIONS:
        if name in ("Zed_KCCheck", "Zed_KCCheckEx"):
            continue
        sets = arguments_of(name)
        per_set = max(20, a.per_function // len(sets))
        for args in sets:
            for k in range(per_set):
                table.append((name, args, make_input(r, family_of(name), long=k % 6 == 0), "generated"))
    detect_inputs += [make_input(r, "kanji", long=k % 25 == 0) for k in range(2 * a.per_function)]

    # zedhost: one --out-dir run per function and argument set, one guess run for detection.
    folders = {}
    for k, (name, args, data, where) in enumerate(table):
        folders.setdefault((name, tuple(args)), []).append(k)
    dll_out = {}
    env_server = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
    # One Wine server for all the starts, kept until the end.
    subprocess.run(["wineserver", "-p"], env=env_server, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    zedhost("list")  # makes the prefix if it is missing
    try:
        def run_folder(key):
            name, args = key
            src = os.path.join(work, "in", folder_name(name, args))
            dst = os.path.join(work, "dll", folder_name(name, args))
            os.makedirs(src)
            for k in folders[key]:
                with open(os.path.join(src, f"{k:06d}.bin"), "wb") as f:
                    f.write(table[k][2])
            # --force: inputs with NUL bytes are binary files, which a folder run skips otherwise.
            zedhost(name, *map(str, args), "--force", "--out-dir", dst, src)
            return {k: open(os.path.join(dst, f"{k:06d}.bin"), "rb").read() for k in folders[key]}

        t0 = time.monotonic()
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            for got in pool.map(run_folder, folders):
                dll_out.update(got)
        convert_seconds = time.monotonic() - t0

        detect_dir = os.path.join(work, "in", "detect")
        os.makedirs(detect_dir)
        for k, data in enumerate(detect_inputs):
            with open(os.path.join(detect_dir, f"{k:06d}.bin"), "wb") as f:
                f.write(data)
        guessed = json.loads(zedhost("guess", "--json", detect_dir))
        guessed = {int(os.path.basename(g["file"]).split(".")[0]): g for g in guessed}

    finally:
        subprocess.run(["wineserver", "-k"], env=env_server, check=False)

    # The page: every call of the table, then KCCheck and the eight KCCheckEx for each detection
    # input, then the timing inputs.
    cases = [{"name": n, "args": list(args), "input": base64.b64encode(d).decode()} for n, args, d, _ in table]
    for data in detect_inputs:
        b64 = base64.b64encode(data).decode()
        cases.append({"name": "Zed_KCCheck", "args": [], "input": b64})
        cases += [{"name": "Zed_KCCheckEx", "args": list(o), "input": b64} for o in OPTION_SETS]
    # Booleans are words whose low byte counts: 256 is False, 2 and -255 True.
    odd_words = [[256, 2, -255], [2, 256, 256], [0x100, 0x101, 0x1FF]]
    for data in detect_inputs[:40]:
        for words in odd_words:
            cases.append({"name": "Zed_KCCheckEx", "args": words, "input": base64.b64encode(data).decode()})
    cases_file = os.path.join(work, "cases.json")
    with open(cases_file, "w") as f:
        json.dump(cases, f)
    here = os.path.dirname(os.path.abspath(__file__))
    # Input as a user gives it: typed text (encoded by the page's table and the plug-in's own
    # converters, to agree with Python's codecs), hex, and a file chosen.
    typed = {"text": TYPED_TEXT, "hex": "82 a0 0x41,ff", "file": os.path.join(work, "sample.txt")}
    with open(typed["file"], "wb") as f:
        f.write(TYPED_TEXT.encode("shift_jis") + b"\x82")
    with open(os.path.join(work, "typed.json"), "w") as f:
        json.dump(typed, f)
    pages = {}
    for way, extra in (("fast paths", ["--shots", os.path.join(work, "shots"), "--typed", os.path.join(work, "typed.json"),
                                       "--typed-out", os.path.join(work, "typed-page.json")]),
                       ("plain loops", ["--plain", "1"])):
        page_file = os.path.join(work, f"page-{way.split()[0]}.json")
        subprocess.run([a.node, os.path.join(here, "drive.mjs"), "--site", a.site, "--cases", cases_file,
                        "--out", page_file] + extra, check=True, timeout=600)
        with open(page_file) as f:
            pages[way] = json.load(f)
    page = pages["fast paths"]
    page_us = page["ms"] / page["calls"] * 1e3
    timing_lines = corpus_timing(a, here) if a.corpus else []

    # Every byte and every answer.
    failures = []
    passed = 0

    def check(ok, what):
        nonlocal passed
        if ok:
            passed += 1
        elif len(failures) < 30:
            failures.append(what)
        else:
            failures.append(None)

    show = lambda b: b[:40].hex(" ") + (" ..." if len(b) > 40 else "")
    for way, page in pages.items():
        for k, (name, args, data, where) in enumerate(table):
            got = base64.b64decode(page["results"][k]["bytes"])
            check(got == dll_out[k], f"{way}: {where}: {name} {args} on {show(data)}:\n    page {show(got)}\n    DLL  {show(dll_out[k])}")
        k = len(table)
        for i, data in enumerate(detect_inputs):
            g = guessed[i]
            check(page["results"][k]["integer"] == g["KCCheck"], f"{way}: Zed_KCCheck on {show(data)}: page {page['results'][k]['integer']}, DLL {g['KCCheck']}")
            for j, o in enumerate(OPTION_SETS):
                dll = next(x["answer"] for x in g["KCCheckEx"] if (x["HkanaSJIS"], x["HkanaEUC"], x["priorityEUC"]) == tuple(map(bool, o)))
                page_answer = page["results"][k + 1 + j]["integer"]
                trace = page["traces"][k][j]
                check(page_answer == dll and trace == [dll, dll], f"{way}: Zed_KCCheckEx {o} on {show(data)}: page {page_answer} (trace {trace}), DLL {dll}")
            k += 9
        for i in range(40):
            g = guessed[i]
            for words in odd_words:
                o = tuple(bool(w & 0xFF) for w in words)
                dll = next(x["answer"] for x in g["KCCheckEx"] if (x["HkanaSJIS"], x["HkanaEUC"], x["priorityEUC"]) == o)
                check(page["results"][k]["integer"] == dll, f"{way}: Zed_KCCheckEx {words} on {show(detect_inputs[i])}: page {page['results'][k]['integer']}, DLL {dll}")
                k += 1

    with open(os.path.join(work, "typed-page.json")) as f:
        got = json.load(f)
    for code, codec in (("0", "shift_jis"), ("2", "euc_jp"), ("1", "iso2022_jp_ext")):
        want = TYPED_TEXT.encode(codec)
        have = base64.b64decode(got["typed"][code])
        check(have == want, f"typed text as {codec}: page {show(have)}, Python {show(want)}")
    check(base64.b64decode(got["hex"]) == bytes([0x82, 0xA0, 0x41, 0xFF]), f"hex input: {got['hex']}")
    check(base64.b64decode(got["file"]) == open(typed["file"], "rb").read(), "the file chosen: not its bytes")

    shown = [f for f in failures if f]
    for f in shown:
        print("MISMATCH", f)
    print(f"inputs: {len(table)} calls of the string functions ({docs_count} docs examples in all, "
          f"{len(folders)} folders), {len(detect_inputs)} detection inputs x 9 answers")
    print(f"zedhost: {convert_seconds:.1f} s for the folders (8 at a time)")
    print(f"each call of the table through the page twice, with the fast paths and with the plain loops only; "
          f"{page_us:.2f} us per call on average with the fast paths (Chromium, {page['calls']} calls)")
    for line in timing_lines:
        print(line)
    print(f"screenshots: {os.path.join(work, 'shots')}")
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
