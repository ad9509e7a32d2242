#!/bin/sh
# usage: zedhost_cli_test.sh WINE-RUN PREFIX BIN-DIR
# zedhost as a user meets it: results on standard output and in files, help and versions, guess
# checked against separate calls of the DLL, batch conversion into a folder or in place, and a
# clear message with a non-zero exit for every kind of bad use, with nothing half-written.
set -u
run=$1
prefix=$2
bin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
zedhost() { "$run" "$prefix" "$bin/zedhost.exe" "$@"; }

# expect_ok NAME EXPECTED-HEX COMMAND...  (stdin from $work/in)
expect_ok() {
    name=$1 want=$2
    shift 2
    got=$("$@" < "$work/in" 2> "$work/err" | od -An -tx1 | tr -d ' \n')
    if [ "$got" != "$want" ]; then
        echo "FAIL $name: got '$got', want '$want'"; cat "$work/err"; failures=$((failures + 1))
    fi
}
# expect_error NAME MESSAGE-PATTERN COMMAND...
expect_error() {
    name=$1 pattern=$2
    shift 2
    if "$@" < "$work/in" > "$work/out" 2> "$work/err"; then
        echo "FAIL $name: exit 0"; failures=$((failures + 1))
    elif ! grep -q -- "$pattern" "$work/err"; then
        echo "FAIL $name: message was:"; cat "$work/err"; failures=$((failures + 1))
    fi
}

printf 'a\rb\nc' > "$work/in"
expect_ok "stdin to stdout" 610d0a620d0a63 zedhost Zed_CRConvert 1
expect_ok "case of the name does not matter" 610a620a63 zedhost zed_crconvert 2
expect_ok "out-of-range code copies" 610d620a63 zedhost Zed_CRConvert 9
expect_ok "negative integer" 610d620a63 zedhost Zed_CRConvert -5
cp "$work/in" "$work/file.txt"
zedhost Zed_CRConvert 0 --in "$work/file.txt" --out "$work/result.txt" < /dev/null
[ "$(od -An -tx1 "$work/result.txt" | tr -d ' \n')" = 610d620d63 ] || { echo "FAIL --in/--out"; failures=$((failures + 1)); }
zedhost list < /dev/null | grep -q '^Zed_CRConvert(Value as String, After As Integer) as String' ||
    { echo "FAIL list"; failures=$((failures + 1)); }
expect_ok "without StringGetCString the copy still holds the input" 610d620a63 zedhost --without StringGetCString Zed_CRConvert 7

expect_error "unknown function" "no registered function 'Zed_Nothing'" zedhost Zed_Nothing
expect_error "unknown function lists the known" "Zed_CRConvert" zedhost Zed_Nothing
expect_error "too few arguments" "takes 1 argument" zedhost Zed_CRConvert
expect_error "too many arguments" "takes 1 argument" zedhost Zed_CRConvert 1 2
expect_error "not an integer" "must be an integer, not 'one'" zedhost Zed_CRConvert one
expect_error "integer out of range" "must be an integer" zedhost Zed_CRConvert 4294967296
expect_error "unreadable file" "cannot read" zedhost Zed_CRConvert 1 --in "$work/missing.txt"
expect_error "missing DLL" "cannot load" zedhost --plugin "$work/none.dll" list
cp "$bin/zedhost.exe" "$work/not-a-plugin.dll"
expect_error "DLL without entry" "has no REALPluginMain" zedhost --plugin "$work/not-a-plugin.dll" list
expect_error "no command" "nothing to do" zedhost
expect_error "unknown option" "unknown option" zedhost --frobnicate list

expect_error "help of an unknown function" "no registered function 'Zed_Nothing'" zedhost help Zed_Nothing
expect_error "--in-place with --out-dir" "exclude each other" zedhost Zed_CRConvert 1 --in-place --out-dir "$work/o" "$work/in"
expect_error "--out-dir with --in" "--in and --out are for one text" zedhost Zed_CRConvert 1 --out-dir "$work/o" --in "$work/in"
expect_error "--json without guess" "--json is for guess" zedhost --json Zed_CRConvert 1
expect_error "guess of nothing" "guess needs at least one FILE" zedhost guess
expect_error "an Integer function writes no files" "returns an Integer" zedhost Zed_KCCheck --out-dir "$work/o" "$work/in"
expect_error "--out onto its own --in" "is the input" zedhost Zed_CRConvert 1 --in "$work/file.txt" --out "$work/file.txt"

# check NAME CONDITION: counts a failure when CONDITION (a command) fails.
check() {
    name=$1
    shift
    if ! "$@"; then echo "FAIL $name"; failures=$((failures + 1)); fi
}
hex() { od -An -tx1 "$1" | tr -d ' \n'; }

# Help and versions.
zedhost --help < /dev/null > "$work/help" 2>&1
check "--help names every command" grep -q 'zedhost \[OPTIONS\] guess \[--json\] FILE' "$work/help"
zedhost help zed_kcconvert < /dev/null > "$work/help" 2>&1
check "help NAME gives the declaration first" \
    sh -c "head -1 '$work/help' | grep -qx 'Zed_KCConvert(Value as String, Before as Integer, After as Integer) as String'"
for arg in Value Before After result; do
    check "help NAME has a line for $arg" grep -q "^  $arg " "$work/help"
done
zedhost --version < /dev/null > "$work/version" 2>&1
check "--version gives zedhost's version resource" grep -q '^zedhost.exe: FileVersion [0-9.]*, ProductVersion [0-9.]*, ProductName ZedText, FileDescription .' "$work/version"
check "--version gives the DLL's version resource" grep -q '^zedtext.dll: FileVersion [0-9.]*, ProductVersion [0-9.]*, ProductName ZedText, FileDescription .* (.*zedtext.dll)$' "$work/version"
expect_error "--version of a missing DLL" "cannot read" zedhost --version --plugin "$work/none.dll"

# guess: every answer is the DLL's own. Each file's KCCheckEx list must equal eight separate
# calls in the documented order of (HkanaSJIS, HkanaEUC, priorityEUC), and KCCheck one call.
mkdir "$work/g"
printf '\202\240\r\n' > "$work/g/sjis.txt"      # Shift_JIS, decided
printf '\244\242\n' > "$work/g/euc.txt"         # EUC-JP; ambiguous under HkanaSJIS
printf '\216\261' > "$work/g/ss2.txt"           # 8E B1: Shift_JIS, or undecided under HkanaEUC
printf '\261A' > "$work/g/kana.txt"             # B1 41: Shift_JIS only under HkanaSJIS
printf '\340\241\n\r' > "$work/g/amb.txt"       # E0 A1: ambiguous with the flag everywhere
printf '\033$(D' > "$work/g/jis.txt"            # ESC $ ( D: JIS
printf 'a\r\n\r\n\n\r\rb\r' > "$work/g/ends.txt" # line ends: 2 CR LF, 1 LF, 3 lone CR
: > "$work/g/empty.txt"
zedhost guess "$work/g" < /dev/null > "$work/guess" 2> "$work/err"
check "guess exits 0" test $? -eq 0
check "guess writes one line per file" test "$(wc -l < "$work/guess")" -eq 8
for f in sjis euc ss2 kana amb jis ends empty; do
    line=$(grep "/$f.txt: " "$work/guess")
    want=""
    for k in 0 1 2 3 4 5 6 7; do
        s=false e=false p=false
        [ $((k & 4)) -ne 0 ] && s=true
        [ $((k & 2)) -ne 0 ] && e=true
        [ $((k & 1)) -ne 0 ] && p=true
        answer=$(zedhost Zed_KCCheckEx $s $e $p < "$work/g/$f.txt" | tr -d '\r')
        want="$want${want:+,}$answer"
    done
    check "guess $f.txt: KCCheckEx=$want" sh -c "echo '$line' | grep -q ' KCCheckEx=$want '"
    check_answer=$(zedhost Zed_KCCheck < "$work/g/$f.txt" | tr -d '\r')
    check "guess $f.txt: KCCheck=$check_answer" sh -c "echo '$line' | grep -q ' KCCheck=$check_answer '"
done
expect_guess() {  # FILE PATTERN
    check "guess $1: $2" sh -c "grep '/$1: ' '$work/guess' | grep -q -- '$2'"
}
expect_guess sjis.txt ': Shift_JIS (CRLF) decided .* ambiguous=no crlf=1 lf=0 cr=0$'
expect_guess euc.txt ': EUC-JP (LF) decided .* ambiguous=S-,SE '
expect_guess ss2.txt ': EUC-JP (none) undecided .* ambiguous=no '
expect_guess kana.txt ': EUC-JP (none) undecided .* ambiguous=no '
expect_guess amb.txt ': EUC-JP (mixed) ambiguous .* ambiguous=--,-E,S-,SE crlf=0 lf=1 cr=1$'
expect_guess jis.txt ': JIS (none) decided '
expect_guess ends.txt ' (mixed) .* crlf=2 lf=1 cr=3$'
expect_guess empty.txt ': EUC-JP (none) undecided KCCheck=2 KCCheckEx=-1,2,-1,2,-1,2,-1,2 ambiguous=no crlf=0 lf=0 cr=0$'
zedhost guess --json "$work/g/ss2.txt" "$work/missing.txt" < /dev/null > "$work/json" 2> "$work/err"
check "guess with a missing file exits 1" test $? -eq 1
check "guess names the missing file" grep -q "missing.txt" "$work/err"
check "guess --json is JSON with the same answers" python3 -c '
import json, sys
d = json.load(open(sys.argv[1]))
g, m = d
assert g["KCCheck"] == 2 and g["state"] == "undecided" and g["encoding"] == "EUC-JP"
assert [x["answer"] for x in g["KCCheckEx"]] == [0, 0, -1, 2, 0, 0, -1, 2]
assert [(x["HkanaSJIS"], x["HkanaEUC"], x["priorityEUC"]) for x in g["KCCheckEx"]][5] == (True, False, True)
assert not any(x["flag"] for x in g["ambiguous"])
assert g["line_ends"] == {"crlf": 0, "lf": 0, "cr": 0, "style": "none"}
assert m["file"].endswith("missing.txt") and "cannot read" in m["error"]
' "$work/json"

# Batch conversion into a folder, made when missing; inputs untouched; a summary on stderr.
mkdir "$work/b"
printf 'one\r\n' > "$work/b/a.txt"
printf 'two\r' > "$work/b/b.txt"
zedhost Zed_CRConvert 2 --out-dir "$work/conv/deep" "$work/b/a.txt" "$work/b/b.txt" < /dev/null 2> "$work/err"
check "batch exits 0" test $? -eq 0
check "batch writes a.txt" test "$(hex "$work/conv/deep/a.txt")" = 6f6e650a
check "batch writes b.txt" test "$(hex "$work/conv/deep/b.txt")" = 74776f0a
check "batch leaves its inputs" test "$(hex "$work/b/a.txt")" = 6f6e650d0a
check "batch summary" grep -q "Zed_CRConvert: 2 of 2 files converted into" "$work/err"
check "no progress line when standard error is no terminal" sh -c "! grep -q 'zedhost: [0-9]*/[0-9]* ' '$work/err'"
check "batch leaves no temporary file" test "$(ls -A "$work/conv/deep" | tr '\n' ' ')" = "a.txt b.txt "
# A folder argument stands for the files in it.
zedhost Zed_CRConvert 1 --out-dir "$work/out2" "$work/b" < /dev/null 2> "$work/err"
check "a folder argument" test "$(hex "$work/out2/b.txt")" = 74776f0d0a

# Refusals come before anything is written.
expect_error "out-dir onto an input" "would overwrite the input" zedhost Zed_CRConvert 2 --out-dir "$work/b" "$work/b/a.txt"
check "the refused input is unchanged" test "$(hex "$work/b/a.txt")" = 6f6e650d0a
mkdir "$work/c"
printf 'x\r' > "$work/c/a.txt"
expect_error "two inputs, one target" "would both be written to" zedhost Zed_CRConvert 2 --out-dir "$work/out3" "$work/b/a.txt" "$work/c/a.txt"
check "nothing written after a refusal" test ! -e "$work/out3"
expect_error "--out-dir that is a file" "is a file, not a folder" zedhost Zed_CRConvert 2 --out-dir "$work/b/a.txt" "$work/c/a.txt"

# A failing file is named, the others are still converted, and the exit status is 1. A target
# that cannot be written (here a folder of that name) is left as it was.
mkdir -p "$work/out4/b.txt"
zedhost Zed_CRConvert 2 --out-dir "$work/out4" "$work/b/a.txt" "$work/missing.txt" "$work/b/b.txt" < /dev/null 2> "$work/err"
check "a failed file gives exit 1" test $? -eq 1
check "the unreadable file is named" grep -q "cannot read .*missing.txt" "$work/err"
check "the unwritable target is named" grep -q "cannot write .*b.txt" "$work/err"
check "the summary names both" grep -q "1 of 3 files converted .*failed: .*missing.txt .*b.txt" "$work/err"
check "the other file is converted" test "$(hex "$work/out4/a.txt")" = 6f6e650a
check "the unwritable target is untouched" test -d "$work/out4/b.txt"
check "no temporary file is left" test "$(ls -A "$work/out4" | tr '\n' ' ')" = "a.txt b.txt "

# In place: each file replaced by its result, nothing else left behind.
cp "$work/b/a.txt" "$work/c/in-place.txt"
zedhost Zed_KCConvert 0 1 --in-place "$work/c/in-place.txt" "$work/c/a.txt" < /dev/null 2> "$work/err"
check "in place exits 0" test $? -eq 0
check "in place replaces the file" test "$(hex "$work/c/a.txt")" = 780d
check "in place summary" grep -q "2 of 2 files converted in place" "$work/err"
check "in place leaves no temporary file" test "$(ls -A "$work/c" | tr '\n' ' ')" = "a.txt in-place.txt "
expect_error "in place, one file twice" "is given twice" zedhost Zed_CRConvert 2 --in-place "$work/c/a.txt" "$work/c/a.txt"
# --out replaces a file whole.
printf 'old' > "$work/old.txt"
printf 'a\nb' | zedhost Zed_CRConvert 1 --out "$work/old.txt" 2> "$work/err"
check "--out replaces the file" test "$(hex "$work/old.txt")" = 610d0a62

if [ $failures -eq 0 ]; then echo "zedhost: all checks passed"; else echo "zedhost: $failures failed"; fi
[ $failures -eq 0 ]
