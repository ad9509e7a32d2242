#!/usr/bin/env python3
"""Checks the documentation against the DLL: every example in the pages runs through zedhost.

usage: check_docs.py --run WINE-RUN --prefix PREFIX --bin BIN-DIR --root SOURCE-DIR

The pages are README.md and docs/*.md. Each fenced block of one of these kinds is checked (the
layout is described in docs/README.md, "How the examples are checked"):

  zed-example  one call of a registered function, its input and the result it must give;
  zed-session  shell commands with zedhost and the output they must print;
  zed-peer     a command of another program and the output it must print, run only when the
               program is installed;
  basic        BASIC that builds a text and calls registered functions: evaluated through the
               DLL, and the zed-example right after it must be its last call.

The pages themselves are checked too: every registered declaration appears in them, every entry
under "Behaviours that surprise" holds an example, and every relative link leads to a file.
Fails on any difference, naming the page and line of the block.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^(`{3,})([A-Za-z0-9-]*)\s*$")


class Block:
    def __init__(self, page, line, kind, lines):
        self.page, self.line, self.kind, self.lines = page, line, kind, lines

    def where(self):
        return f"{self.page}:{self.line}"


def read_blocks(path, rel):
    """The fenced blocks of a page, in order, with the line of their opening fence."""
    blocks, kind, fence, start, body = [], None, "", 0, []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            m = FENCE.match(line)
            if kind is None and m:
                fence, kind, start, body = m.group(1), m.group(2), number, []
            elif kind is not None and line.strip().startswith(fence) and not line.strip().strip("`"):
                blocks.append(Block(rel, start, kind, body))
                kind = None
            elif kind is not None:
                body.append(line)
    if kind is not None:
        raise SystemExit(f"{rel}:{start}: unclosed code block")
    return blocks


def hex_bytes(text, where):
    try:
        return bytes(int(h, 16) for h in text.split())
    except ValueError:
        raise SystemExit(f"{where}: not hex bytes: {text!r}")


def show(data):
    return " ".join(f"{b:02X}" for b in data) if data else "(empty)"


class Layout:
    """The lines of a zed-example or zed-peer block: KEY: VALUE, repeated keys concatenated."""

    def __init__(self, block, allowed):
        self.fields = []
        for line in block.lines:
            if not line.strip() or line.startswith("#"):
                continue
            key, sep, value = line.partition(":")
            if not sep or key not in allowed:
                raise SystemExit(f"{block.where()}: unknown line in {block.kind}: {line!r}")
            if key.endswith("-text"):
                if value != "" and not value.startswith(" "):
                    raise SystemExit(f"{block.where()}: {key}: needs one space after the colon")
                if value != value.rstrip():
                    raise SystemExit(f"{block.where()}: {key}: ends in spaces; write them in hex")
                value = value[1:]
            else:
                value = value.strip()
            self.fields.append((key, value))

    def keys(self):
        return {k for k, _ in self.fields}

    def one(self, key):
        values = [v for k, v in self.fields if k == key]
        return values[0] if len(values) == 1 else None

    def data(self, stem, where):
        """Concatenated bytes of STEM: (hex) and STEM-text: (ASCII) lines, or None if none."""
        parts = [v for k, v in self.fields if k in (stem, stem + "-text")]
        if not parts:
            return None
        out = b""
        for k, v in self.fields:
            if k == stem:
                out += hex_bytes(v, where)
            elif k == stem + "-text":
                try:
                    out += v.encode("ascii")
                except UnicodeEncodeError:
                    raise SystemExit(f"{where}: {k}: not plain ASCII; write it in hex")
        return out


class Zedhost:
    def __init__(self, run, prefix, bin_dir):
        self.command = [run, prefix, os.path.join(bin_dir, "zedhost.exe")]
        self.env = dict(os.environ, ZED_RUN=run, ZED_PREFIX=prefix, ZED_EXE=os.path.join(bin_dir, "zedhost.exe"))

    def call(self, name, args, data):
        p = subprocess.run(self.command + [name] + args, input=data, capture_output=True, timeout=120)
        return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")


# ----------------------------------------------------------------------------------------------
# zed-example

class Example:
    def __init__(self, block):
        f = Layout(block, {"call", "in", "in-text", "out", "out-text", "result"})
        where = block.where()
        call = f.one("call")
        if call is None or not call.split():
            raise SystemExit(f"{where}: zed-example needs one call: line")
        self.block = block
        self.name, *self.args = call.split()
        self.input = f.data("in", where)
        if self.input is None:
            raise SystemExit(f"{where}: zed-example needs an in: or in-text: line")
        self.output = f.data("out", where)
        result = f.one("result")
        if (self.output is None) == (result is None):
            raise SystemExit(f"{where}: zed-example needs out:/out-text: lines or one result: line")
        self.result = None
        if result is not None:
            try:
                self.result = int(result)
            except ValueError:
                raise SystemExit(f"{where}: result: is not an integer")

    def check(self, zedhost):
        code, out, err = zedhost.call(self.name, self.args, self.input)
        head = f"{self.block.where()}: {self.name} {' '.join(self.args)} on {show(self.input)}"
        if code != 0:
            return f"{head}: zedhost failed ({code}): {err.strip()}"
        if self.result is not None:
            try:
                got = int(out.decode("ascii").strip())
            except (UnicodeDecodeError, ValueError):
                return f"{head}: result is no Integer: {out!r}"
            if got != self.result:
                return f"{head}:\n    the page says {self.result}\n    the DLL gives {got}"
        elif out != self.output:
            return f"{head}:\n    the page says {show(self.output)}\n    the DLL gives {show(out)}"
        return None


# ----------------------------------------------------------------------------------------------
# basic

BASIC_DIM = re.compile(r"^Dim\s+([A-Za-z_]\w*)\s+As\s+(String|Integer)\s*=\s*(.+?)\s*$", re.I)
BASIC_CALL = re.compile(r"^(Zed_\w+)\s*\((.*)\)$")
BASIC_TERM = re.compile(r'\s*(?:"((?:[^"]|"")*)"|ChrB\(\s*(&h[0-9A-Fa-f]{1,2}|\d{1,3})\s*\)|([A-Za-z_]\w*))\s*')


def basic_string(expr, variables, where):
    """Bytes of a BASIC string expression: "literals", ChrB(&hXX), ChrB(N) and variables, joined by +."""
    out, pos = b"", 0
    while True:
        m = BASIC_TERM.match(expr, pos)
        if not m:
            raise SystemExit(f"{where}: BASIC the check cannot read: {expr[pos:]!r}")
        literal, code, name = m.groups()
        if literal is not None:
            out += literal.replace('""', '"').encode("ascii")
        elif code is not None:
            value = int(code[2:], 16) if code.lower().startswith("&h") else int(code)
            if value > 255:
                raise SystemExit(f"{where}: ChrB({code}) is no byte")
            out += bytes([value])
        else:
            if name not in variables or not isinstance(variables[name], bytes):
                raise SystemExit(f"{where}: BASIC uses {name} before it holds a String")
            out += variables[name]
        pos = m.end()
        if pos == len(expr):
            return out
        if expr[pos] != "+":
            raise SystemExit(f"{where}: BASIC the check cannot read: {expr[pos:]!r}")
        pos += 1


def basic_argument(text, variables, where):
    """An Integer or Boolean argument: a literal, or an Integer variable set by an earlier call."""
    t = text.strip()
    if t.lower() in ("true", "false"):
        return t.lower()
    if re.fullmatch(r"-?\d+", t):
        return t
    if isinstance(variables.get(t), int):
        return str(variables[t])
    raise SystemExit(f"{where}: BASIC argument the check cannot read: {t!r}")


def basic_code(line):
    """The line without its comment: a ' outside a string literal starts one."""
    in_string = False
    for i, c in enumerate(line):
        if c == '"':
            in_string = not in_string  # a doubled "" toggles twice
        elif c == "'" and not in_string:
            return line[:i].strip()
    return line.strip()


def basic_split(text):
    """Splits call arguments at the commas outside string literals."""
    parts, in_string, start = [], False, 0
    for i, c in enumerate(text):
        if c == '"':
            in_string = not in_string
        elif c == "," and not in_string:
            parts.append(text[start:i])
            start = i + 1
    return parts + [text[start:]]


def run_basic(block, zedhost, integer_names):
    """Evaluates a BASIC block through the DLL; returns its last call as (name, args, input)."""
    variables, last = {}, None
    for offset, line in enumerate(block.lines, 1):
        where = f"{block.page}:{block.line + offset}"
        code = basic_code(line)
        if not code:
            continue
        m = BASIC_DIM.match(code)
        if not m:
            raise SystemExit(f"{where}: BASIC the check cannot read: {code!r}")
        var, type_, expr = m.groups()
        call = BASIC_CALL.match(expr)
        if call is None:
            if type_.lower() != "string":
                raise SystemExit(f"{where}: an Integer is set here only by a call")
            variables[var] = basic_string(expr, variables, where)
            continue
        name, arg_text = call.groups()
        parts = basic_split(arg_text)
        value = basic_string(parts[0].strip(), variables, where)
        args = [basic_argument(p, variables, where) for p in parts[1:]]
        if (name in integer_names) != (type_.lower() == "integer"):
            raise SystemExit(f"{where}: {name} does not return {type_}")
        status, out, err = zedhost.call(name, args, value)
        if status != 0:
            raise SystemExit(f"{where}: zedhost failed on {name}: {err.strip()}")
        variables[var] = out if type_.lower() == "string" else int(out.decode().strip())
        last = (name, args, value)
    if last is None:
        raise SystemExit(f"{block.where()}: a basic block calls no registered function")
    return last


# ----------------------------------------------------------------------------------------------
# zed-session and zed-peer

def check_session(block, zedhost):
    """Runs each "$ command" of the block in a fresh folder; its output must be the lines after it."""
    steps, current = [], None
    for line in block.lines:
        if line.startswith("$ "):
            current = [line[2:], []]
            steps.append(current)
        elif current is None:
            return f"{block.where()}: a zed-session starts with a $ line"
        else:
            current[1].append(line)
    prelude = 'zedhost() { "$ZED_RUN" "$ZED_PREFIX" "$ZED_EXE" "$@"; }\n'
    work = tempfile.mkdtemp(prefix="zed-docs-")
    try:
        for command, expected in steps:
            p = subprocess.run(["bash", "-c", prelude + command], cwd=work, env=zedhost.env,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
            got = p.stdout.decode("utf-8", "replace").replace("\r\n", "\n").splitlines()
            if got != expected:
                return (f"{block.where()}: $ {command}\n    the page says:\n" +
                        "".join(f"      {l}\n" for l in expected) + "    it prints:\n" +
                        "".join(f"      {l}\n" for l in got))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return None


def check_peer(block):
    """Returns (message or None, skipped)."""
    f = Layout(block, {"run", "in", "in-text", "out", "out-text"})
    where = block.where()
    command = f.one("run")
    data, expected = f.data("in", where), f.data("out", where)
    if command is None or data is None or expected is None:
        raise SystemExit(f"{where}: zed-peer needs run:, in and out lines")
    program = command.split()[0]
    if shutil.which(program) is None:
        return None, True
    p = subprocess.run(["sh", "-c", command], input=data, capture_output=True, timeout=120)
    out = p.stdout
    last_out = [k for k, _ in f.fields if k in ("out", "out-text")][-1]
    if last_out == "out-text" and out.endswith(b"\n"):
        out = out[:-1]
    if out != expected:
        return (f"{where}: {command} on {show(data)}:\n    the page says {show(expected)}\n"
                f"    it gives {show(out)} {out!r}"), False
    return None, False


# ----------------------------------------------------------------------------------------------
# The pages themselves

def check_surprises(path, rel, blocks):
    """Every ### entry under "## Behaviours that surprise" holds a zed-example."""
    problems, in_section, entry, entry_line = [], False, None, 0
    starts = {b.line for b in blocks if b.kind == "zed-example"}
    has_example = False
    entries = 0

    def close():
        if entry is not None and not has_example:
            problems.append(f"{rel}:{entry_line}: the surprise \"{entry}\" has no zed-example")

    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.startswith("## "):
                close()
                entry = None
                in_section = line.strip() == "## Behaviours that surprise"
            elif in_section and line.startswith("### "):
                close()
                entry, entry_line, has_example = line[4:].strip(), number, False
                entries += 1
            elif entry is not None and number in starts:
                has_example = True
    close()
    return problems, entries


LINK = re.compile(r"\]\(([^)\s]+)\)")


def check_links(path, rel, root):
    problems = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            for target in LINK.findall(line):
                if re.match(r"^[a-z]+:", target) or target.startswith("#"):
                    continue
                file_part = target.split("#", 1)[0]
                if not os.path.exists(os.path.join(os.path.dirname(path), file_part)):
                    problems.append(f"{rel}:{number}: the link {target} leads nowhere")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--run", required=True)
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--root", required=True)
    a = ap.parse_args()
    zedhost = Zedhost(a.run, a.prefix, a.bin)

    pages = [os.path.join(a.root, "README.md")]
    docs = os.path.join(a.root, "docs")
    pages += sorted(os.path.join(docs, n) for n in os.listdir(docs) if n.endswith(".md"))
    problems, blocks, surprise_entries = [], [], 0
    text = ""
    for path in pages:
        rel = os.path.relpath(path, a.root)
        page_blocks = read_blocks(path, rel)
        blocks += page_blocks
        found, n = check_surprises(path, rel, page_blocks)
        problems += found
        surprise_entries += n
        problems += check_links(path, rel, a.root)
        with open(path, encoding="utf-8") as f:
            text += f.read()
    if "README.md" not in [os.path.basename(p) for p in pages[1:]]:
        problems.append("docs/README.md is missing")
    if "docs/README.md" not in open(pages[0], encoding="utf-8").read():
        problems.append("README.md does not link to docs/README.md")

    # Every declaration the DLL registers, exactly as registered.
    code, out, err = zedhost.call("list", [], b"")
    if code != 0:
        raise SystemExit(f"zedhost list failed: {err}")
    declarations = out.decode("ascii").splitlines()
    integer_names = {d.split("(")[0] for d in declarations if d.replace(" ", "").endswith("asInteger")}
    for d in declarations:
        if f"`{d}`" not in text:
            problems.append(f"the declaration {d!r} appears in no page (in backticks)")

    examples = [Example(b) for b in blocks if b.kind == "zed-example"]
    # Each basic block is followed by the zed-example of its last call.
    basic_pairs = []
    for i, b in enumerate(blocks):
        if b.kind != "basic":
            continue
        following = blocks[i + 1] if i + 1 < len(blocks) and blocks[i + 1].page == b.page else None
        if following is None or following.kind != "zed-example":
            problems.append(f"{b.where()}: a basic block must be followed by the zed-example of its last call")
            continue
        basic_pairs.append((b, Example(following)))

    def check_basic(pair):
        b, ex = pair
        name, args, value = run_basic(b, zedhost, integer_names)
        if (name, args, value) != (ex.name, ex.args, ex.input):
            return (f"{b.where()}: the BASIC calls {name} {' '.join(args)} on {show(value)}, but the "
                    f"example after it, {ex.block.where()}, calls {ex.name} {' '.join(ex.args)} on "
                    f"{show(ex.input)}")
        return None

    sessions = [b for b in blocks if b.kind == "zed-session"]
    peers = [b for b in blocks if b.kind == "zed-peer"]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(lambda e: e.check(zedhost), examples))
        results += list(pool.map(check_basic, basic_pairs))
        results += list(pool.map(lambda s: check_session(s, zedhost), sessions))
    peer_results = [check_peer(p) for p in peers]
    skipped = sum(1 for _, s in peer_results if s)
    problems += [r for r in results if r]
    problems += [m for m, _ in peer_results if m]

    for p in problems:
        print("FAIL " + p)
    print(f"docs: {len(examples)} examples, {len(basic_pairs)} BASIC snippets, {len(sessions)} sessions, "
          f"{len(peers) - skipped} peer checks ({skipped} skipped: program not installed), "
          f"{surprise_entries} surprises; {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
