#!/bin/sh
# Builds everything and runs every test: the byte functions natively (plain, under
# AddressSanitizer and UndefinedBehaviorSanitizer, with plain char signed and unsigned), the
# fuzzers for a short bounded time each, then the 32-bit DLL, zedhost and all tests under Wine,
# then the playground (WebAssembly) in headless Chromium against zedhost.
set -eu
case "${1-}" in
    -h | --help) echo "usage: sh scripts/test.sh"; exit 0 ;;
esac
[ $# -eq 0 ] || { echo "usage: sh scripts/test.sh (it takes no arguments)" >&2; exit 2; }
cd "$(dirname "$0")/.."
sh scripts/setup.sh
jobs=$(nproc 2> /dev/null || echo 2)
for preset in native native-asan native-signed-char native-unsigned-char fuzz win32 web; do
    echo "== $preset"
    cmake --preset "$preset" > /dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done
