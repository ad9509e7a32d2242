#!/bin/sh
# usage: zedhost_cli_test.sh WINE-RUN PREFIX BIN-DIR
# zedhost as a user meets it: results on standard output and in files, and a clear message with
# a non-zero exit for every kind of bad use.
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

if [ $failures -eq 0 ]; then echo "zedhost: all checks passed"; else echo "zedhost: $failures failed"; fi
[ $failures -eq 0 ]
