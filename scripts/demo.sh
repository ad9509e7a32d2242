#!/bin/sh
# Builds zedtext.dll and zedhost.exe, then runs the plug-in on the sample texts through the DLL,
# exactly as the host would call it.
set -eu
case "${1-}" in
    -h | --help) echo "usage: sh scripts/demo.sh"; exit 0 ;;
esac
[ $# -eq 0 ] || { echo "usage: sh scripts/demo.sh (it takes no arguments)" >&2; exit 2; }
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
echo "== zedhost guess samples: what detection answers for each sample file"
zedhost guess samples
echo "== Zed_KCConvert(s, -1, 2): samples/greeting-sjis.txt detected and converted to EUC-JP"
zedhost Zed_KCConvert -1 2 --in samples/greeting-sjis.txt | od -An -tx1 | sed 's/^/    /'
echo "== Zed_KCConvert(s, 0, 1): the same text as 7-bit JIS"
zedhost Zed_KCConvert 0 1 --in samples/greeting-sjis.txt | od -An -c | sed 's/^/    /'
echo "== Zed_KanaToKanji(s): the half-width katakana widened (Shift_JIS bytes in hex)"
zedhost Zed_KanaToKanji --in samples/greeting-sjis.txt | od -An -tx1 | sed 's/^/    /'
echo "== Zed_BASE64Encode and Zed_URLEncode of the same bytes"
zedhost Zed_BASE64Encode --in samples/greeting-sjis.txt; echo
zedhost Zed_URLEncode --in samples/greeting-sjis.txt; echo
echo
echo "built: $bin/zedtext.dll (copy it into the host's plug-in folder) and $bin/zedhost.exe"
