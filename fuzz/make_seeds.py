#!/usr/bin/env python3
"""Writes the hand-made seed inputs of each fuzz target into corpus/<target>/.

Each seed is the target's parameter bytes followed by a text: the documented examples of each
function, and a few texts that carry units across the output's growth steps. Inputs that the
fuzzers found (named by their SHA-1, as libFuzzer names them) sit beside these and are kept.
Run from anywhere: python3 fuzz/make_seeds.py (it takes no arguments)
"""
import argparse
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# Parameter bytes: the failing-resize pick, then the padding selector (0x80 and up put 960-1023
# bytes of "p" in front of the text), then, for kanji, the index of the Before code of the
# conversion call (0 is -1, 13 is -14, 28 is 0, 29 is 1, 30 is 2).
PLAIN = b"\x00\x00"
PADDED = b"\x01\xbf"  # fail at the second resize, 1023 bytes of padding

LINEEND = {
    "mixed-breaks": b"a\rb\nc\r\nd",
    "lf-cr": b"\n\r",
    "cr-cr-lf": b"\r\r\n",
    "lf-cr-lf": b"\n\r\n",
    "two-pairs": b"\r\n\r\n",
    "last-cr": b"x\r",
    "other-bytes": bytes([0x00, 0x80, 0xFF, 0x0B, 0x0C]),
    "empty": b"",
    "600-lf": b"\n" * 600,
    "padded-pairs": b"\r\n\r\r\n\n" * 8,
}

KANJI = {
    # detection
    "esc-dollar-b": b"\x1b$B",
    "esc-dollar-paren-d": b"\x1b$(D",
    "esc-close-paren": b"\x1b)x",
    "esc-other": b"\x1bxA",
    "sjis-first": b"\x82\xa0",
    "euc-first": b"\xa4\xa2",
    "ambiguous-e0a1": b"\xe0\xa1",
    "ss2-kana": b"\x8e\xb1",
    "ss3-ambiguous": b"\x8f\xa1\xa1\x41",
    "kana-then-ascii": b"\xb1\x41",
    "no-trail-7f": b"\x81\x7f",
    # Shift_JIS and EUC-JP
    "sjis-to-euc": b"\x82\xa0\x88\x9f\xb1\xf0\x40\x81\x41\x42",
    "euc-to-sjis": b"\xa4\xa2\x8e\xb1\x8f\xa2\xaf\x41\xfe\xfe\xa4\x41",
    # Shift_JIS and JIS
    "sjis-to-jis": b"\x82\xa0\xb1\x82\xa0\x41\xf0\x40\x80\xa0\xfd\xfe\xff",
    "jis-shifts": b"\x1b$B\x24\x22\x1b(B\x1b$@\x24\x22\x1b(J\x0e\x31\x0f\x1b(I\x31",
    "jis-x0212": b"\x1b$)D\x30\x21\x30\x22\x1b(Babc",
    "jis-x0208-line-end": b"\x1b$B\r\n\x1b$(D",
    "jis-hkana-lf": b"\x1b(I\n",
    # EUC-JP and JIS
    "euc-to-jis": b"\xa4\xa2\x8f\xa2\xaf\x41\x8e\xb1\xfe\xfe",
    "jis-to-euc": b"\x1b$)D\x22\x2f\x1b$B\x24\x22\x0e\x31",
    # cut short at the end
    "lead-last": b"A\x82",
    "ss3-short": b"\x8f\xa2",
    "shift-short": b"\x1b$)",
    "x0208-odd-last": b"\x1b$B\x24\x22\x24",
}

# Well-formed text for the round trips: kind byte (0 ASCII, 1 JIS X 0208, 2 katakana, 3 JIS X
# 0212), then two bytes for the character.
WELL_FORMED = bytes(b for i in range(60) for b in (i % 4, i * 7 % 256, i * 13 % 256))

WIDTH = {
    "ab-space-1": b"AB 1",
    "odd-forms": b"\\~-\"'",
    "passed-bytes": bytes([0x00, 0x0A, 0x0D, 0x1F, 0x7F, 0x80, 0xA0, 0xA1, 0xDF, 0xFD, 0xFE, 0xFF]),
    "second-byte-at": b"\x83\x40\x81\x40\xe0\xfc",
    "narrow": b"\x81\x40\x82\x60\x81\x8fA\x81\x49\x81\x49",
    "z-and-neighbours": b"\x82\x9a\x82\x9b\x81\x5f\x83\x41\x82\xa0\xa1",
    "voiced": b"\xb6\xde\xc4\xde\xca\xde\xca\xdf\xce\xdf",
    "no-voiced-form": b"\xb6\xdf\xc5\xde\xc9\xde\xb3\xde\xdc\xde\xcf\xde",
    "marks-alone": b"\xde\xdf\xb6\xde\xde\xca\xdf\xdf\xb0",
    "base-last": b"\xcf",
    "copied-pairs": b"\x82\xa0\xe0\x40\x8e\xb6\x83\xdeA\xde",
    "lead-last": b"A\x81",
    "all-printable": bytes(range(0x20, 0x7F)),
    "all-kana": bytes(range(0xA1, 0xE0)),
    "513-a": b"A" * 513,
}

TRANSFER = {
    "rfc-f": b"f",
    "rfc-fo": b"fo",
    "rfc-foo": b"foo",
    "rfc-foobar": b"foobar",
    "rfc-zm9vyg": b"Zm9vYmFy",
    "high-bytes": bytes([0xFF, 0xFE, 0xE3, 0x81, 0x82]),
    "pad-then-more": b"TQ==TWFu",
    "pad-third": b"QU=D",
    "breaks-group": b"QUJD\r\n\r\n",
    "pad-first": b"A===",
    "pad-leading": b"=QUJ",
    "stars": b"****",
    "safe": b"AZaz09*-.@_",
    "escaped": b"a b~+/%",
    "sjis-bytes": b"\x00\xe3\x82\xa0",
    "decode": b"a%20b%e3%81%82%E3%81%82%0a%0A",
    "plus": b"a+b",
    "odd-escapes": b"%4G%zz%%41",
    "percent-last": b"ab%4",
    "sixty": bytes(range(60)),
}


def write(target, seeds, params):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, text in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(params + text)


argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter).parse_args()
write("lineend", LINEEND, PLAIN)
write("lineend", {"padded-" + k: v for k, v in list(LINEEND.items())[:3]}, PADDED)
write("kanji", KANJI, PLAIN + b"\x00")
write("kanji", {"well-formed": WELL_FORMED}, PLAIN + b"\x1c")
write("kanji", {"padded-" + k: v for k, v in list(KANJI.items())[11:17]}, PADDED + b"\x0d")
write("width", WIDTH, PLAIN)
write("width", {"padded-" + k: v for k, v in list(WIDTH.items())[:4]}, PADDED)
write("transfer", TRANSFER, PLAIN)
write("transfer", {"padded-" + k: v for k, v in list(TRANSFER.items())[:4]}, PADDED)
for target in ("lineend", "kanji", "width", "transfer"):
    open(os.path.join(HERE, "corpus", target, "no-bytes"), "wb").close()
