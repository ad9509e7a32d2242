#!/usr/bin/env python3
"""Build checks on the machine code of the plug-in.

usage: check_plugin_code.py OBJDUMP DLL --realigned OBJ --unaligned OBJ

1. No function assumes more than 4-byte stack alignment on entry: an instruction that faults on
   an unaligned 16- or 32-byte operand (movaps, movdqa, or any legacy SSE instruction with a
   memory operand) may address the stack (through %esp or %ebp) only in a function that
   realigns its own frame (and $-16 or $-32, %esp). A host may call with the stack aligned to 4.
   Two builds of one control function show that the check tells the two apart: --unaligned
   (compiled assuming a 16-byte aligned stack) must be caught, --realigned must pass.
2. The DLL imports no TLS allocation (TlsAlloc, FlsAlloc): nothing frees such an index at unload,
   so each load of the plug-in would use one up.
"""
import argparse
import re
import subprocess
import sys

# Legacy SSE instructions whose memory operand need not be aligned: scalar, 32- or 64-bit
# operands, and the unaligned loads and stores.
UNALIGNED_OK = re.compile(
    r"^(movups|movupd|movdqu|lddqu|movd|movq|movss|movsd|movlps|movhps|movlpd|movhpd|"
    r"pinsr[bwdq]|pextr[bwdq]|cvt\w+|u?comis[sd]|insertps|extractps|pmov[sz]x\w+|maskmovdqu|"
    r"(add|sub|mul|div|min|max|sqrt|rcp|rsqrt|cmp\w*|round)s[sd]|movnti|prefetch\w*|"
    r"ldmxcsr|stmxcsr|fx\w+|xsave\w*|xrstor\w*)$")
VEX_ALIGNED = re.compile(r"^(vmovdqa(32|64)?|vmovap[sd]|vmovntdqa?|vmovntp[sd])$")
STACK_OPERAND = re.compile(r"\(%e[bs]p[,)]")
VECTOR_REGISTER = re.compile(r"%[xy]mm\d")
REALIGN = re.compile(r"^and\s+\$0xff+[ef]0,%esp$")
FUNCTION = re.compile(r"^[0-9a-f]+ <(.+)>:$")
INSTRUCTION = re.compile(r"^\s*[0-9a-f]+:\s+(\S+)\s*(.*)$")


def needs_alignment(mnemonic, operands):
    if not VECTOR_REGISTER.search(operands) or not STACK_OPERAND.search(operands):
        return False
    if mnemonic.startswith("v"):
        return bool(VEX_ALIGNED.match(mnemonic))
    return not UNALIGNED_OK.match(mnemonic)


def aligned_stack_accesses(objdump, path):
    """(function, instruction) for each aligned stack access in a function that does not realign."""
    out = subprocess.run([objdump, "-d", "--no-show-raw-insn", path], check=True,
                         capture_output=True, text=True).stdout
    found, function, accesses, realigns = [], None, [], False

    def close():
        if function is not None and not realigns:
            found.extend((function, a) for a in accesses)

    for line in out.splitlines():
        m = FUNCTION.match(line)
        if m:
            close()
            function, accesses, realigns = m.group(1), [], False
            continue
        m = INSTRUCTION.match(line)
        if not m or function is None:
            continue
        mnemonic, operands = m.group(1), m.group(2).split("#")[0].strip()
        if REALIGN.match(f"{mnemonic} {operands}"):
            realigns = True
        elif needs_alignment(mnemonic, operands):
            accesses.append(f"{mnemonic} {operands}")
    close()
    return found


def tls_imports(objdump, path):
    out = subprocess.run([objdump, "-p", path], check=True, capture_output=True, text=True).stdout
    return sorted(set(re.findall(r"\b(TlsAlloc|FlsAlloc)\b", out)))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("objdump")
    parser.add_argument("dll")
    parser.add_argument("--realigned", required=True, help="the control function built as the plug-in is")
    parser.add_argument("--unaligned", required=True, help="the control function built assuming 16-byte alignment")
    args = parser.parse_args()
    failed = False

    if not aligned_stack_accesses(args.objdump, args.unaligned):
        print(f"FAIL: the check finds no aligned stack access in {args.unaligned}, which has some")
        failed = True
    for path in (args.realigned, args.dll):
        for function, access in aligned_stack_accesses(args.objdump, path):
            print(f"FAIL: {path}: {function} assumes an aligned stack: {access}")
            failed = True
    for name in tls_imports(args.objdump, args.dll):
        print(f"FAIL: {args.dll} imports {name}: a TLS index that no unload gives back")
        failed = True
    if not failed:
        print("plug-in code ok: no function assumes more than 4-byte stack alignment; no TLS allocated")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
