#!/bin/sh
# Builds zedtext.dll and zedhost.exe, then runs the plug-in on the sample texts through the DLL,
# exactly as the host would call it.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake --preset win32 > /dev/null
cmake --build --preset win32 --target zedtext zedhost
bin=build/win32/bin
zedhost() { cmake/wine-run "$PWD/build/win32/wineprefix" "$bin/zedhost.exe" "$@"; }
show() { od -An -c | sed 's/^/    /'; }

echo "== the registered functions"
zedhost list
echo "== Zed_CRConvert(s, 1): every line break becomes CR LF"
printf 'one\rtwo\nthree\r\n' | show
printf 'one\rtwo\nthree\r\n' | zedhost Zed_CRConvert 1 | show
echo "== Zed_CRConvert(s, 2) on samples/mixed-breaks.txt"
zedhost Zed_CRConvert 2 --in samples/mixed-breaks.txt | show
echo
echo "built: $bin/zedtext.dll (copy it into the host's plug-in folder) and $bin/zedhost.exe"
