#!/bin/sh
# Installs what building and testing need on Debian or Ubuntu, and nothing when all of it is
# there already. Safe to run again.
set -eu
case "${1-}" in
    -h | --help) echo "usage: sh scripts/setup.sh"; exit 0 ;;
esac
[ $# -eq 0 ] || { echo "usage: sh scripts/setup.sh (it takes no arguments)" >&2; exit 2; }

packages="cmake ninja-build g++ clang libclang-rt-14-dev googletest python3 nkf dos2unix
          g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386"

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing:$missing"
# Wine runs the 32-bit DLL and its tests, so the i386 architecture must be known to apt.
dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
