#!/bin/sh
# Installs what building and testing need on Debian or Ubuntu, and nothing when all of it is
# there already. Safe to run again.
set -eu
case "${1-}" in
    -h | --help) echo "usage: sh scripts/setup.sh"; exit 0 ;;
esac
[ $# -eq 0 ] || { echo "usage: sh scripts/setup.sh (it takes no arguments)" >&2; exit 2; }

# emscripten, chromium and a Japanese font: the playground (web/), its browser test and its
# screenshots.
packages="cmake ninja-build g++ clang libclang-rt-14-dev googletest python3 nkf dos2unix
          g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386
          emscripten chromium fonts-ipafont-gothic"

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# npm may come with a Node.js from elsewhere; Debian's own is the fallback.
command -v npm > /dev/null 2>&1 || missing="$missing npm"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ -n "$missing" ]; then
    echo "installing:$missing"
    # Wine runs the 32-bit DLL and its tests, so the i386 architecture must be known to apt.
    dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
fi

# The browser test drives Chromium with puppeteer-core, at the version web/test/package-lock.json
# pins.
web_test="$(dirname "$0")/../web/test"
if [ ! -f "$web_test/node_modules/puppeteer-core/package.json" ]; then
    echo "installing: puppeteer-core (npm, into web/test/node_modules)"
    (cd "$web_test" && npm ci --no-audit --no-fund --loglevel=error > /dev/null)
fi
