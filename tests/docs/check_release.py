#!/usr/bin/env python3
"""Makes the release zip afresh with CPack, unpacks it and checks it as a user would get it.

Checks: the zip's name and its one top folder; its own sum in NAME.zip.sha256 beside it; exactly
the expected files, the documentation identical to the sources but for CR LF line ends, every
text file with CR LF line ends only; the README for Windows users (the version, every function,
no build-tree paths, every docs\ file it names present); no dead link or anchor in the pages;
SHA256SUMS covering every other file with the right sums; the version
resources of the DLL and of zedhost.exe (read with windres, and as zedhost --version reports
them); the DLL's one export and the system-only imports of both; one call through the unpacked
zedhost.exe, which loads the DLL beside it.
"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

failures = []


def fail(message):
    failures.append(message)
    print("FAIL " + message)


def version_resource(windres, path):
    """The numeric versions and the strings of a binary's version resource, as windres reads it."""
    p = subprocess.run([windres, "-i", path, "-O", "rc"], capture_output=True, text=True)
    if p.returncode != 0:
        return None
    rc = p.stdout
    info = {}
    for key in ("FILEVERSION", "PRODUCTVERSION"):
        m = re.search(rf"^\s*{key}\s+([\d ,]+)$", rc, re.M)
        info[key] = m.group(1).replace(" ", "") if m else None
    for name, value in re.findall(r'VALUE\s+"(\w+)",\s+"([^"]*)"', rc):
        info[name] = value
    return info


def main():
    ap = argparse.ArgumentParser()
    for name in ("cpack", "config", "version", "run", "prefix", "objdump", "windres", "check-binaries", "root"):
        ap.add_argument("--" + name, required=True)
    a = ap.parse_args()
    top = f"zedtext-{a.version}-win32"
    work = tempfile.mkdtemp(prefix="zed-release-")
    try:
        p = subprocess.run([a.cpack, "-G", "ZIP", "--config", a.config, "-B", work], capture_output=True, text=True)
        zip_path = os.path.join(work, top + ".zip")
        if p.returncode != 0 or not os.path.isfile(zip_path):
            fail(f"cpack made no {top}.zip:\n{p.stdout}\n{p.stderr}")
            return 1

        # The zip's own sum beside it, as sha256sum writes it.
        sum_path = zip_path + ".sha256"
        if not os.path.isfile(sum_path):
            fail(f"no {top}.zip.sha256 beside the zip")
        else:
            with open(zip_path, "rb") as f:
                want = hashlib.sha256(f.read()).hexdigest()
            with open(sum_path, encoding="ascii") as f:
                line = f.read().strip()
            if line != f"{want}  {top}.zip":
                fail(f"{top}.zip.sha256 holds {line!r}, not the zip's sum and name")

        # Exactly these files, in one folder named like the zip.
        docs = sorted(n for n in os.listdir(os.path.join(a.root, "docs")) if not n.startswith("."))
        expected = {"zedtext.dll", "zedhost.exe", "README.txt", "LICENSE", "CHANGELOG.md", "SHA256SUMS"}
        expected |= {"docs/" + n for n in docs}
        with zipfile.ZipFile(zip_path) as z:
            names = [n for n in z.namelist() if not n.endswith("/")]
            outside = [n for n in names if not n.startswith(top + "/")]
            if outside:
                fail(f"files outside the folder {top}/: {outside}")
            got = {n[len(top) + 1:] for n in names if n.startswith(top + "/")}
            if got != expected:
                fail(f"the zip holds {sorted(got)}\n     expected {sorted(expected)}")
            z.extractall(os.path.join(work, "unpacked"))
        folder = os.path.join(work, "unpacked", top)

        def read(rel, base=folder):
            with open(os.path.join(base, rel), "rb") as f:
                return f.read()

        def in_zip(rel):
            """The source of a text file as the zip must hold it: a link to a file the zip lacks
            is plain text, "LABEL (in the source repository)"."""
            text = read(rel, a.root).decode("utf-8")

            def unlink(m):
                target = m.group(2).split("#")[0]
                if not target or re.match(r"[a-z]+:", target):
                    return m.group(0)
                dest = os.path.normpath(os.path.join(os.path.dirname(rel), target)).replace(os.sep, "/")
                return m.group(0) if dest in got else m.group(1) + " (in the source repository)"

            return re.sub(r"\[([^]]*)\]\(([^)]+)\)", unlink, text).encode("utf-8")

        # Text files: CR LF only, and the same text as the sources.
        texts = ["README.txt", "LICENSE", "CHANGELOG.md", "SHA256SUMS"] + ["docs/" + n for n in docs]
        for rel in texts:
            if rel not in got:
                continue
            data = read(rel)
            if data.replace(b"\r\n", b"").find(b"\n") != -1 or b"\r\n" not in data:
                fail(f"{rel} in the zip has line ends other than CR LF")
            if rel not in ("README.txt", "SHA256SUMS") and data.replace(b"\r\n", b"\n") != in_zip(rel):
                fail(f"{rel} in the zip differs from the source")

        # The README is for a Windows user of the zip, not for a developer of the sources.
        if "README.txt" in got:
            readme = read("README.txt").decode("utf-8")
            if f"ZedText {a.version}" not in readme or f"zedtext-{a.version}-win32.zip.sha256" not in readme:
                fail("README.txt does not name the version and the zip's .sha256 file")
            p = subprocess.run([a.run, a.prefix, os.path.join(folder, "zedhost.exe"), "list"], capture_output=True,
                               text=True)
            names = [line.split("(")[0] for line in p.stdout.splitlines() if line.strip()]
            missing = [n for n in names if n + "(" not in readme]
            if len(names) != 11 or missing:
                fail(f"README.txt lacks functions {missing} (zedhost list gave {names})")
            for word in ("build/", "scripts/", "sh scripts", "cmake", ".dll.a"):
                if word in readme:
                    fail(f"README.txt speaks of the build tree: {word!r}")
            for m in re.finditer(r"docs\\([\w.-]+)", readme):
                if "docs/" + m.group(1) not in got:
                    fail(f"README.txt names docs\\{m.group(1)}, which the zip lacks")

        # No dead link in the pages: every relative link leads to a file in the zip, and an
        # anchor to a heading of that page.
        def anchors(rel):
            text = read(rel).decode("utf-8")
            slugs = set()
            for h in re.findall(r"^#+ (.+?)\s*$", text, re.M):
                slug = re.sub(r"[^\w\- ]", "", h.replace("`", "").lower()).replace(" ", "-")
                slugs.add(slug)
            return slugs

        for rel in [r for r in texts if r.endswith(".md") and r in got]:
            text = read(rel).decode("utf-8")
            text = re.sub(r"^```.*?^```", "", text, flags=re.M | re.S)  # links in code are no links
            for target in re.findall(r"\]\(([^)\s]+)\)", text):
                if re.match(r"[a-z]+:", target):
                    continue
                path, _, anchor = target.partition("#")
                dest = os.path.normpath(os.path.join(os.path.dirname(rel), path)) if path else rel
                if dest.replace(os.sep, "/") not in got:
                    fail(f"{rel}: dead link {target} (no {dest} in the zip)")
                elif anchor and dest.endswith(".md") and anchor not in anchors(dest.replace(os.sep, "/")):
                    fail(f"{rel}: dead anchor {target}")
        if "LICENSE" in got and not read("LICENSE").startswith(b"MIT License"):
            fail("LICENSE is not the MIT license")
        if "CHANGELOG.md" in got and f"## {a.version}\r\n".encode() not in read("CHANGELOG.md"):
            fail(f"CHANGELOG.md has no section for {a.version}")

        # SHA256SUMS: "SUM  PATH" for every other file, sorted by path, every sum right.
        if "SHA256SUMS" in got:
            lines = read("SHA256SUMS").decode("ascii").splitlines()
            listed = []
            for line in lines:
                m = re.fullmatch(r"([0-9a-f]{64})  (\S+)", line)
                if not m:
                    fail(f"SHA256SUMS line {line!r} is not SUM, two spaces, PATH")
                    continue
                listed.append(m.group(2))
                if m.group(2) in got and hashlib.sha256(read(m.group(2))).hexdigest() != m.group(1):
                    fail(f"SHA256SUMS has the wrong sum for {m.group(2)}")
            if set(listed) != got - {"SHA256SUMS"}:
                fail(f"SHA256SUMS lists {sorted(listed)}, not every other file")
            if listed != sorted(listed):
                fail("SHA256SUMS is not sorted by path")

        dll = os.path.join(folder, "zedtext.dll")
        exe = os.path.join(folder, "zedhost.exe")
        numeric = ",".join(a.version.split(".") + ["0"])
        descriptions = {}
        for path in (dll, exe):
            info = version_resource(a.windres, path)
            name = os.path.basename(path)
            if info is None:
                fail(f"{name} has no version resource windres can read")
                continue
            for key, want in (("FILEVERSION", numeric), ("PRODUCTVERSION", numeric), ("FileVersion", a.version),
                              ("ProductVersion", a.version), ("ProductName", "ZedText")):
                if info.get(key) != want:
                    fail(f"{name}: {key} is {info.get(key)!r}, not {want!r}")
            if not info.get("FileDescription"):
                fail(f"{name} has no FileDescription")
            descriptions[name] = info.get("FileDescription")

        p = subprocess.run(["sh", a.check_binaries, a.objdump, dll, exe], capture_output=True, text=True)
        if p.returncode != 0:
            fail(f"the unpacked binaries fail the export/import check:\n{p.stdout}{p.stderr}")

        # The unpacked zedhost loads the DLL beside it.
        run = [a.run, a.prefix, exe]
        p = subprocess.run(run + ["Zed_KCConvert", "-1", "1"], input=b"\x82\xa0", capture_output=True)
        if p.returncode != 0 or p.stdout != b"\x1b$B$\"\x1b(B":
            fail(f"zedhost Zed_KCConvert -1 1 in the unpacked folder gave {p.stdout!r} {p.stderr!r}")
        p = subprocess.run(run + ["--version"], capture_output=True, text=True)
        for name in ("zedhost.exe", "zedtext.dll"):
            want = (f"{name}: FileVersion {a.version}, ProductVersion {a.version}, ProductName ZedText, "
                    f"FileDescription {descriptions.get(name)}")
            if not any(line.startswith(want) for line in p.stdout.splitlines()):
                fail(f"zedhost --version does not report {want!r}:\n{p.stdout}{p.stderr}")
        if top not in p.stdout:
            fail(f"zedhost --version does not name the DLL in the unpacked folder:\n{p.stdout}")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    if not failures:
        print(f"release: {top}.zip holds {len(expected)} files, sums, versions and binaries check out")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
