#!/usr/bin/env python3
"""Build checks on the machine code of the plug-in.

usage: check_plugin_code.py OBJDUMP DLL --control OBJ

1. Every function the host (or the system) calls realigns the stack on entry: REALPluginMain,
   DllMain and every registered method (named Zed_...). A 32-bit Windows caller promises only
   4-byte alignment, and the code behind these functions assumes 16 bytes (SSE values in stack
   slots), which the compiler keeps once the entry has realigned. At least the eleven methods
   must be found. The control object holds one marked and one unmarked entry: the check must
   pass the first and catch the second.
2. The DLL imports no TLS allocation (TlsAlloc, FlsAlloc): nothing frees such an index at unload,
   so each load of the plug-in would use one up.
"""
import argparse
import re
import subprocess
import sys

FUNCTION = re.compile(r"^[0-9a-f]+ <(.+)>:$")
INSTRUCTION = re.compile(r"^\s*[0-9a-f]+:\s+(\S+)\s*(.*)$")
REALIGN = re.compile(r"^and\s+\$0xff+[ef]0,%esp$")
ENTRY = re.compile(r"\bZed_\w+|^_?REALPluginMain$|^_?DllMain@12$")
PROLOGUE = 16  # instructions in which the realignment must come


def entries(objdump, path):
    """{entry name: whether it realigns in its prologue} for every entry point in `path`."""
    out = subprocess.run([objdump, "-d", "-C", "--no-show-raw-insn", path], check=True,
                         capture_output=True, text=True).stdout
    found, name, count = {}, None, 0
    for line in out.splitlines():
        m = FUNCTION.match(line)
        if m:
            entry = ENTRY.search(m.group(1))
            name, count = (entry.group(0) if entry else None), 0
            if name is not None:
                found.setdefault(name, False)
            continue
        m = INSTRUCTION.match(line)
        if not m or name is None:
            continue
        count += 1
        if count <= PROLOGUE and REALIGN.match(f"{m.group(1)} {m.group(2).split('#')[0].strip()}"):
            found[name] = True
    return found


def tls_imports(objdump, path):
    out = subprocess.run([objdump, "-p", path], check=True, capture_output=True, text=True).stdout
    return sorted(set(re.findall(r"\b(TlsAlloc|FlsAlloc)\b", out)))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("objdump")
    parser.add_argument("dll")
    parser.add_argument("--control", required=True, help="the object with one marked and one unmarked entry")
    args = parser.parse_args()
    failed = []

    control = entries(args.objdump, args.control)
    if control != {"Zed_ControlMarked": True, "Zed_ControlUnmarked": False}:
        failed.append(f"the check does not tell the control entries apart: {control}")
    found = entries(args.objdump, args.dll)
    methods = [name for name in found if name.startswith("Zed_")]
    others = {name.lstrip("_") for name in found if not name.startswith("Zed_")}
    if len(methods) < 11 or others != {"REALPluginMain", "DllMain@12"}:
        failed.append(f"{args.dll}: not every entry point was found: {sorted(found)}")
    failed += [f"{args.dll}: {name} does not realign the stack on entry" for name, ok in sorted(found.items()) if not ok]
    failed += [f"{args.dll} imports {name}: a TLS index that no unload gives back" for name in tls_imports(args.objdump, args.dll)]

    for message in failed:
        print("FAIL:", message)
    if not failed:
        print(f"plug-in code ok: {len(found)} entry points realign the stack; no TLS allocated")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
