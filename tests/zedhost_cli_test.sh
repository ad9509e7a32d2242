#!/bin/sh
# usage: zedhost_cli_test.sh WINE-RUN PREFIX BIN-DIR
# zedhost as a user meets it: results on standard output and in files, help and versions, guess
# checked against separate calls of the DLL, batch conversion into a folder or in place, and a
# clear message with a non-zero exit for every kind of bad use, with nothing half-written.
set -u
# Wine maps Unix file names through the locale: the Japanese names below need a UTF-8 one, which
# a machine set up with nothing (CI's, a fresh Debian) may not have chosen.
export LC_ALL=C.UTF-8
run=$(realpath "$1")
prefix=$(realpath -m "$2")
bin=$(realpath "$3")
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
expect_error "integer out of range" "must be an integer from -2147483648 to 2147483647" zedhost Zed_CRConvert 4294967296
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
expect_guess empty.txt ': empty (none) empty (nothing to tell) KCCheck=2 KCCheckEx=-1,2,-1,2,-1,2,-1,2 ambiguous=no crlf=0 lf=0 cr=0$'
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

# ---------------------------------------------------------------------------------------------
# Exit statuses and messages of the command line, as nkf, iconv and dos2unix users expect them.
# Each row: NAME | EXIT | STDERR PATTERN (or -) | STDIN TEXT | ARGS...
cd "$work"
printf 'abc\n' > "$work/plain.txt"
while IFS='|' read -r name status pattern input args; do
    [ -z "$name" ] && continue
    printf '%s' "$input" > "$work/row-in"
    # shellcheck disable=SC2086
    eval "set -- $args"
    zedhost "$@" < "$work/row-in" > "$work/row-out" 2> "$work/row-err"
    got=$?
    if [ "$got" -ne "$status" ]; then
        echo "FAIL $name: exit $got, want $status"; cat "$work/row-err"; failures=$((failures + 1))
    elif [ "$pattern" != "-" ] && ! grep -q -- "$pattern" "$work/row-err"; then
        echo "FAIL $name: standard error was:"; cat "$work/row-err"; failures=$((failures + 1))
    fi
done <<'ROWS'
-h is --help                       |0|-|| -h
-V is --version                    |0|-|| -V
-v is no option                    |2|^zedhost: unknown option '-v'; try 'zedhost --help'$|| -v Zed_CRConvert 1
unknown option is one line         |2|^zedhost: unknown option '--frobnicate'; try 'zedhost --help'$|| --frobnicate list
--opt=value                        |0|-|| --in=plain.txt Zed_CRConvert 1
--flag=value is refused            |2|--json takes no value|| guess --json=yes plain.txt
-- ends the options                |0|-|abc| -- Zed_CRConvert 1
a negative number is an argument   |0|-|abc| Zed_KCConvert -1 0
Booleans in any case               |0|-|x| Zed_KCCheckEx True FALSE tRuE
out-of-range number names the range|2|from -2147483648 to 2147483647|| Zed_CRConvert 99999999999
out-of-range After warns           |0|warning: After 9 is outside 0-2: Zed_CRConvert returns the text unchanged|a| Zed_CRConvert 9
out-of-range Before warns          |0|warning: Before 3 is outside 0-2|a| Zed_KCConvert 3 0
help guess gives the key           |0|-|| help guess
missing input is a failed file     |1|cannot read missing.txt: no such file|| Zed_CRConvert 1 --in missing.txt
missing DLL is named in words      |2|cannot load none.dll: no such file|| --plugin none.dll list
ROWS
zedhost list > /dev/full 2> "$work/err"
check "list to a full device exits 1" test $? -eq 1
zedhost guess "$work/plain.txt" > /dev/full 2> "$work/err"
check "guess to a full device exits 1" test $? -eq 1
zedhost help guess < /dev/null > "$work/help" 2>&1
check "help guess explains KCCheckEx=" grep -q 'KCCheckEx=a,b,c,d,e,f,g,h' "$work/help"
zedhost --help < /dev/null > "$work/help" 2>&1
check "--help explains ambiguous=" grep -q '^  ambiguous=' "$work/help"
check "--help lists every option of the table" sh -c "grep -q -- '--follow-symlinks' '$work/help' && grep -q -- '-V, --version' '$work/help'"
printf 'a\n' | zedhost Zed_CRConvert 1 --out - > "$work/dash" 2> "$work/err"
check "--out - is standard output" test "$(hex "$work/dash")" = 610d0a
check "--out - makes no file named -" test ! -e "$work/-"
printf 'a\n' | zedhost Zed_CRConvert 1 --in - > "$work/dash" 2> "$work/err"
check "--in - is standard input" test "$(hex "$work/dash")" = 610d0a
printf '\202\240' | zedhost guess - > "$work/dash" 2> "$work/err"
check "guess - reads standard input" grep -q '^standard input: Shift_JIS ' "$work/dash"

# ---------------------------------------------------------------------------------------------
# guess names what the plug-in cannot read before its own answers. Each row: FILE | PRINTF | LINE.
mkdir "$work/s"
while IFS='|' read -r file bytes want; do
    [ -z "$file" ] && continue
    file=${file%% *} bytes=${bytes%% *}
    printf "$bytes" > "$work/s/$file"
    # Not from the rows on standard input: a program under Wine may read what it is given there.
    zedhost guess "$work/s/$file" < /dev/null > "$work/line" 2> "$work/err"
    check "guess $file: $want (got: $(cat "$work/line" "$work/err"))" sh -c "grep -q -- '$want' '$work/line'"
done <<'ROWS'
utf8.txt   |\346\227\245\346\234\254\n           |: UTF-8 (LF) unreadable (the plug-in reads Shift_JIS, JIS and EUC-JP only
bom.txt    |\357\273\277abc\r\n                  |: UTF-8 with a byte-order mark (CRLF) unreadable
u16le.txt  |a\000b\000\n\000                     |: UTF-16LE (LF) unreadable
u16be.txt  |\000a\000b\000\n                     |: UTF-16BE (LF) unreadable
u16bom.txt |\377\376\345e                        |: UTF-16LE (none) unreadable
u32bom.txt |\377\376\000\000a\000\000\000        |: UTF-32LE (none) unreadable
u32be.txt  |\000\000\376\377\000\000\000a        |: UTF-32BE (none) unreadable
binary.png |\211PNG\r\n\032\n\000\000\000\rIHDR  |: binary (mixed) unreadable (NUL bytes
ascii.txt  |plain\n                              |: ASCII (LF) any (7-bit ASCII, the same in all three) KCCheck=2
korean.txt |\307\321\261\271\276\356\307\321\n   |: EUC-JP (LF) unsure (bytes only EUC-JP has, but no kana in 4 characters
japanese.txt|\244\263\244\363\306\374\313\334\n |: EUC-JP (LF) decided (by bytes only EUC-JP has)
undecided.txt|\216\261                           |: EUC-JP (none) undecided (nothing told the three apart: EUC-JP is a default)
overlong.txt|\300\257\n                          |: EUC-JP (LF) decided
ROWS
zedhost guess --json "$work/s/utf8.txt" "$work/s/ascii.txt" < /dev/null > "$work/json" 2> "$work/err"
check "guess --json keeps every field and adds what zedhost found" python3 -c '
import json, sys
u, a = json.load(open(sys.argv[1]))
assert u["text"] == "UTF-8" and u["readable"] is False and "Shift_JIS" in u["note"]
assert u["encoding"] == "Shift_JIS" and len(u["KCCheckEx"]) == 8 and len(u["ambiguous"]) == 4
assert a["text"] == "ASCII" and a["readable"] is True and a["state"] == "undecided"
' "$work/json"
zedhost Zed_KCConvert -1 2 < "$work/s/utf8.txt" > /dev/null 2> "$work/err"
check "Before -1 on UTF-8 warns" grep -q 'warning: standard input looks like UTF-8, which the plug-in does not read' "$work/err"
zedhost Zed_KCConvert 0 2 < "$work/s/utf8.txt" > /dev/null 2> "$work/err"
check "a given Before does not warn" test ! -s "$work/err"
zedhost Zed_KCConvert -1 2 < "$work/s/ascii.txt" > /dev/null 2> "$work/err"
check "ASCII does not warn" test ! -s "$work/err"

# ---------------------------------------------------------------------------------------------
# The plug-in's out-of-memory answers are failures, never written. A host without
# REALBuildString makes every String result null, as a host out of memory does; legitimately
# empty or unchanged results stay successes. Each row: NAME | EXIT | STDIN | ARGS...
while IFS='|' read -r name status input args; do
    [ -z "$name" ] && continue
    printf "$input" > "$work/row-in"
    rm -f "$work/oom.out"
    eval "set -- $args"
    zedhost "$@" --in "$work/row-in" --out "$work/oom.out" < /dev/null > /dev/null 2> "$work/row-err"
    got=$?
    if [ "$got" -ne "$status" ]; then
        echo "FAIL $name: exit $got, want $status"; cat "$work/row-err"; failures=$((failures + 1))
    elif [ "$status" -eq 1 ] && ! { grep -q "out of memory: .* nothing was written" "$work/row-err" && [ ! -e "$work/oom.out" ]; }; then
        echo "FAIL $name: no out-of-memory message, or a file written:"; cat "$work/row-err"; failures=$((failures + 1))
    fi
done <<'ROWS'
null CRConvert                |1|a\r|--without REALBuildString Zed_CRConvert 2
null AsciiToKanji             |1|a|--without REALBuildString Zed_AsciiToKanji
null KanjiToAscii             |1|a|--without REALBuildString Zed_KanjiToAscii
null KanaToKanji              |1|\261|--without REALBuildString Zed_KanaToKanji
null KCConvert                |1|\202\240|--without REALBuildString Zed_KCConvert 0 2
null BASE64Encode             |1|a|--without REALBuildString Zed_BASE64Encode
null BASE64Decode of a group  |1|YWJj|--without REALBuildString Zed_BASE64Decode
null URLEncode                |1|a b|--without REALBuildString Zed_URLEncode
null URLDecode                |1|%%41|--without REALBuildString Zed_URLDecode
empty input is no failure     |0||--without REALBuildString Zed_CRConvert 2
JIS shifts alone give nothing |0|\033(B\033$B|Zed_KCConvert 1 0
JIS shifts and a cut pair     |0|\033$Bx|Zed_KCConvert 1 2
Base64 too short for a byte   |0|=|Zed_BASE64Decode
URLEncode of safe bytes       |0|abc-._*@|Zed_URLEncode
URLDecode without escapes     |0|a+b%%4|Zed_URLDecode
ROWS

# A real out-of-memory answer: Zed_URLEncode of 512 MiB of spaces needs 1.5 GiB for its result
# twice over, more than the 4 GiB of a 32-bit process hold beside the input, and gives its input
# unchanged. zedhost reports it and writes nothing; 64 MiB of the same is converted.
head -c $((512 * 1024 * 1024)) /dev/zero | tr '\0' ' ' > "$work/spaces.txt"
zedhost Zed_URLEncode --in "$work/spaces.txt" --out "$work/spaces.out" < /dev/null 2> "$work/err"
check "a real out-of-memory answer exits 1" test $? -eq 1
check "and is reported" grep -q "out of memory: Zed_URLEncode gave its out-of-memory answer for .*spaces.txt, 536870912 bytes (512.0 MiB); nothing was written" "$work/err"
check "and nothing is written" test ! -e "$work/spaces.out"
head -c $((64 * 1024 * 1024)) "$work/spaces.txt" > "$work/spaces64.txt"
rm -f "$work/spaces.txt"
zedhost Zed_URLEncode --in "$work/spaces64.txt" --out "$work/spaces.out" < /dev/null 2> "$work/err"
check "64 MiB is encoded" test "$(stat -c %s "$work/spaces.out" 2> /dev/null)" = $((3 * 64 * 1024 * 1024))
rm -f "$work/spaces64.txt" "$work/spaces.out"

# ---------------------------------------------------------------------------------------------
# --in-place keeps what the file is: its mode, a read-only file unless --force, a symlink
# unless --follow-symlinks, hard links (written in place, and said so).
mkdir "$work/ip"
cd "$work/ip"
for mode in 640 755 600 664; do
    printf 'x\r\n' > "m$mode.txt"
    chmod "$mode" "m$mode.txt"
done
zedhost Zed_CRConvert 2 --in-place m640.txt m755.txt m600.txt m664.txt < /dev/null 2> "$work/err"
for mode in 640 755 600 664; do
    check "in place keeps mode $mode" test "$(stat -c %a "m$mode.txt")" = "$mode"
    check "in place converts the $mode file" test "$(hex "m$mode.txt")" = 780a
done
printf 'r\r\n' > ro.txt
chmod 444 ro.txt
zedhost Zed_CRConvert 2 --in-place ro.txt < /dev/null 2> "$work/err"
check "a read-only file is refused with exit 1" test $? -eq 1
check "the refusal names --force" grep -q "ro.txt is read-only; --force replaces it" "$work/err"
check "the refused file is unchanged" test "$(hex ro.txt)" = 720d0a
zedhost Zed_CRConvert 2 --in-place --force ro.txt < /dev/null 2> "$work/err"
check "--force converts a read-only file" test "$(hex ro.txt)" = 720a
check "and it stays read-only" test "$(stat -c %a ro.txt)" = 444
printf 't\r\n' > target.txt
ln -s target.txt link.txt
zedhost Zed_CRConvert 2 --in-place link.txt < /dev/null 2> "$work/err"
check "a symlink is skipped with exit 0" test $? -eq 0
check "the skip is said" grep -q "skipped symbolic link link.txt (--follow-symlinks" "$work/err"
check "the symlink stays a symlink" test -L link.txt
check "its target is untouched" test "$(hex target.txt)" = 740d0a
zedhost Zed_CRConvert 2 --in-place --follow-symlinks link.txt < /dev/null 2> "$work/err"
check "--follow-symlinks converts the target" test "$(hex target.txt)" = 740a
check "and keeps the link" test -L link.txt
printf 'h\r\n' > h1.txt
ln h1.txt h2.txt
zedhost Zed_CRConvert 2 --in-place h1.txt < /dev/null 2> "$work/err"
check "a hard link is said" grep -q "h1.txt has 2 names (hard links)" "$work/err"
check "every name shows the new text" test "$(hex h2.txt)" = 680a
check "in place leaves no temporary file" test -z "$(ls -A | grep zedhost)"

# ---------------------------------------------------------------------------------------------
# A folder stands for its text files: binary, hidden and zedhost's temporary files are skipped,
# each said; --force takes binary files too. A temporary file is never input, even when named.
mkdir "$work/f"
cd "$work/f"
printf 'a\r\n' > text.txt
printf '\211PNG\r\n\032\n\000\000' > image.png
printf 'h\r\n' > .hidden
printf 'old\r\n' > .text.txt.zedhost-77-0.tmp
cp image.png "$work/image.orig"
zedhost Zed_CRConvert 2 --in-place . < /dev/null 2> "$work/err"
check "a folder run exits 0" test $? -eq 0
check "the text file is converted" test "$(hex text.txt)" = 610a
check "the binary file is skipped" cmp -s image.png "$work/image.orig"
check "the binary skip is said" grep -q "skipped binary file ./image.png (it holds NUL bytes; --force converts it)" "$work/err"
check "the hidden file is skipped" test "$(hex .hidden)" = 680d0a
check "the hidden skip is said" grep -q "skipped hidden file ./.hidden" "$work/err"
check "the temporary file is skipped" test "$(hex .text.txt.zedhost-77-0.tmp)" = 6f6c640d0a
check "the temporary skip is said" grep -q "skipped ./.text.txt.zedhost-77-0.tmp: a temporary file of zedhost" "$work/err"
check "the summary counts the skip" grep -q "1 of 2 files converted in place .*; 1 skipped" "$work/err"
zedhost Zed_CRConvert 2 --in-place --force . < /dev/null 2> "$work/err"
check "--force converts the binary file" test "$(hex image.png)" = 89504e470a1a0a0000
zedhost guess .text.txt.zedhost-77-0.tmp < /dev/null > /dev/null 2> "$work/err"
check "a named temporary file is refused" grep -q "is a temporary file of zedhost, left by a run that was stopped; it is never taken as input" "$work/err"

# ---------------------------------------------------------------------------------------------
# Names outside ASCII, in the command line, in files read and written, and in messages.
mkdir "$work/名前"
cd "$work/名前"
printf '\202\240\r\n' > 日本語.txt
zedhost guess 日本語.txt < /dev/null > "$work/line" 2> "$work/err"
check "guess of a Japanese name" grep -q '^日本語.txt: Shift_JIS (CRLF) decided' "$work/line"
zedhost Zed_KCConvert 0 2 --in 日本語.txt --out 出力.txt < /dev/null 2> "$work/err"
check "--in and --out with Japanese names" test "$(hex 出力.txt)" = a4a20d0a
zedhost Zed_CRConvert 2 --out-dir 変換済み 日本語.txt < /dev/null 2> "$work/err"
check "--out-dir with a Japanese name" test "$(hex 変換済み/日本語.txt)" = 82a00a
check "the summary names it in UTF-8" grep -q "converted into 変換済み" "$work/err"
zedhost Zed_CRConvert 2 --in-place 日本語.txt < /dev/null 2> "$work/err"
check "--in-place with a Japanese name" test "$(hex 日本語.txt)" = 82a00a
zedhost guess ない.txt < /dev/null > /dev/null 2> "$work/err"
check "a missing Japanese name is named in UTF-8" grep -q "cannot read ない.txt: no such file" "$work/err"
cp "$bin/zedtext.dll" "$work/名前/プラグイン.dll"
printf 'a' | zedhost --plugin "$work/名前/プラグイン.dll" Zed_URLEncode > "$work/line" 2> "$work/err"
check "--plugin with a Japanese name" test "$(cat "$work/line")" = a
mkdir "$work/名前/道具"
cp "$bin/zedhost.exe" "$bin/zedtext.dll" "$work/名前/道具/"
printf 'a b' | "$run" "$prefix" "$work/名前/道具/zedhost.exe" Zed_URLEncode > "$work/line" 2> "$work/err"
check "zedhost in a folder with a Japanese name finds the DLL beside it" test "$(cat "$work/line")" = a%20b

# ---------------------------------------------------------------------------------------------
# Ctrl-C (SIGINT) while a large result is being written: exit 130, and the temporary file is gone.
cd "$work"
mkdir "$work/int"
head -c $((200 * 1024 * 1024)) /dev/zero | tr '\0' ' ' > "$work/int/big.txt"
# A job started with & ignores SIGINT; python gives the signal back its default first.
python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execvp(sys.argv[1], sys.argv[1:])' \
    "$run" "$prefix" "$bin/zedhost.exe" Zed_URLEncode --out-dir "$work/int/out" "$work/int/big.txt" < /dev/null 2> "$work/err" &
pid=$!
tries=0
while [ $tries -lt 400 ] && ! ls -A "$work/int/out" 2> /dev/null | grep -q '\.tmp$'; do
    sleep 0.05
    tries=$((tries + 1))
done
kill -INT $pid
wait $pid
status=$?
if [ $tries -ge 400 ]; then
    echo "SKIP Ctrl-C: no temporary file was seen"
else
    check "Ctrl-C exits 130" test $status -eq 130
    check "Ctrl-C says so" grep -q "interrupted" "$work/err"
    check "Ctrl-C removes the temporary file" test -z "$(ls -A "$work/int/out" 2> /dev/null)"
fi
rm -rf "$work/int"

if [ $failures -eq 0 ]; then echo "zedhost: all checks passed"; else echo "zedhost: $failures failed"; fi
[ $failures -eq 0 ]
