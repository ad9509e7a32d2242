#!/bin/sh
# usage: check_binaries.sh OBJDUMP DLL [EXE...]
# The DLL is PE32 for i386, exports REALPluginMain and nothing else, and carries a version
# resource; the DLL and every program import only Windows' own DLLs, so they run with nothing
# installed beside them.
set -eu
usage="usage: check_binaries.sh OBJDUMP DLL [EXE...]"
case "${1-}" in
    -h | --help) echo "$usage"; exit 0 ;;
    -*) echo "$usage" >&2; exit 2 ;;
esac
[ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
objdump=$1
dll=$2
shift 2
status=0
system_dlls='^(kernel32|msvcrt|ntdll|user32|advapi32|shell32|ole32)\.dll$'

check_imports() {
    for name in $("$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
        if ! echo "$name" | tr 'A-Z' 'a-z' | grep -Eq "$system_dlls"; then
            echo "FAIL: $1 imports $name, which is no Windows system DLL"
            status=1
        fi
    done
}

"$objdump" -f "$dll" | grep -q 'file format pei-i386' || { echo "FAIL: $dll is not PE32 for i386"; status=1; }
exports=$("$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p')
if [ "$exports" != "REALPluginMain" ]; then
    echo "FAIL: $dll exports:"
    echo "$exports"
    status=1
fi
"$objdump" -h "$dll" | grep -q '\.rsrc' || { echo "FAIL: $dll has no resources (version)"; status=1; }
check_imports "$dll"
for exe in "$@"; do check_imports "$exe"; done
[ $status -eq 0 ] && echo "binaries ok: one export REALPluginMain, system imports only"
exit $status
