#!/bin/sh
# Builds what the benchmarks need, runs all of them in one go on one corpus and writes
# bench/results/results.md, bench/results/chart.svg and the raw figures in bench/results/raw/.
#
# usage: sh bench/run.sh
#   ZED_BENCH_SIZES=64,1M  only these sizes (default: all, 64 B to 32 MiB; about 15 minutes)
#   ZED_BENCH_CPU=N        the core every timed program is pinned to (default 1)
#
# Installs what is missing (with sudo when not root), as scripts/setup.sh does for the build:
# the peers' libraries, nkf and Google Benchmark, for 32-bit x86 too where g++ -m32 can be had,
# and the Debian packages of Japanese documents the corpus is partly made of (bench/corpus.py
# lists them in DOCUMENTS).
set -eu
case "${1-}" in
    -h | --help) echo "usage: [ZED_BENCH_SIZES=64,1M] [ZED_BENCH_CPU=N] sh bench/run.sh"; exit 0 ;;
esac
[ $# -eq 0 ] || { echo "usage: [ZED_BENCH_SIZES=64,1M] [ZED_BENCH_CPU=N] sh bench/run.sh (it takes no arguments)" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
sizes=${ZED_BENCH_SIZES:-64,1K,64K,1M,32M}
cpu=${ZED_BENCH_CPU:-1}
work=build/bench
raw=$work/raw
mkdir -p "$raw"

sh scripts/setup.sh
# The documents' packages, and what they need beside them, as bench/corpus.py names them.
documents=$(python3 -c 'import sys; sys.path.insert(0, "bench"); import corpus; print(" ".join(corpus.DOCUMENT_PACKAGES + corpus.DOCUMENT_HELPERS))')
packages="libssl-dev libcurl4-openssl-dev libicu-dev nkf libbenchmark-dev $documents g++-multilib libbenchmark-dev:i386"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "installing:$missing"
    $sudo apt-get update -q
    # The 32-bit packages are a bonus: without them only the x86-64 native run is made.
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing ||
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends \
            libssl-dev libcurl4-openssl-dev libicu-dev nkf libbenchmark-dev $documents
fi

echo "== building the DLL and zedbench (win32)"
cmake --preset win32 > /dev/null
cmake --build --preset win32 --target zedtext zedbench
echo "== building the native benchmarks and peers (x86-64)"
cmake -S bench/native -B build/bench-native -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/bench-native
m32=no
if printf 'int main() { return 0; }\n' | g++ -m32 -x c++ - -o "$work/m32-check" 2> /dev/null &&
    cmake -S bench/native -B build/bench-native-i386 -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DZED_BENCH_PEERS=OFF > /dev/null &&
    cmake --build build/bench-native-i386 && [ -x build/bench-native-i386/byte_bench ]; then
    m32=yes
else
    echo "no 32-bit native build here (g++ -m32 or a 32-bit Google Benchmark is missing)"
fi

# The corpus is made again only when its generator or the installed documents changed.
stamp=$({ sha256sum bench/corpus.py; python3 bench/corpus.py --sources; } | sha256sum | cut -d' ' -f1)
if [ "$(cat "$work/corpus/stamp" 2> /dev/null || true)" != "$stamp" ]; then
    echo "== writing the corpus"
    rm -rf "$work/corpus"
    python3 bench/corpus.py "$work/corpus"
    echo "$stamp" > "$work/corpus/stamp"
fi

pin=""
command -v taskset > /dev/null && pin="taskset -c $cpu"
{
    echo "date:     $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "commit:   $(git log -1 --format='%h %s')"
    echo "cpu:      $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) cores; timed programs pinned to core $cpu"
    echo "load:     $(cut -d' ' -f1-3 /proc/loadavg) at the start"
    echo "wine:     $(wine --version)"
    echo "dll:      $(i686-w64-mingw32-g++-posix --version | head -1), CMake Release"
    echo "native:   $(g++ --version | head -1), Release; 32-bit native run: $m32"
    echo "sizes:    $sizes"
    echo "docs:     $(for p in $documents; do dpkg-query -W -f='${Package} ${Version}  ' "$p" 2> /dev/null; done)"
} > "$raw/about.txt"
cat "$raw/about.txt"

status=0
corpus_win="Z:$root/$work/corpus"
echo "== zedbench: the DLL under Wine"
$pin cmake/wine-run "$root/build/win32/wineprefix" build/win32/bin/zedbench.exe "$corpus_win" \
    --sizes "$sizes" --out "Z:$root/$raw/zedbench.tsv" || status=$?
echo "== peers: iconv, ICU, OpenSSL, libcurl, memcpy (native)"
$pin build/bench-native/peers "$work/corpus" --sizes "$sizes" --out "$raw/peers.tsv"
echo "== peers: Python and nkf"
peer_sizes=$(echo "$sizes" | tr ',' '\n' | grep -E '^(1M|32M)$' | paste -sd, -)
$pin python3 bench/tool_peers.py "$work/corpus" "$raw/tool_peers.tsv" "${peer_sizes:-1M}"
size_filter="/($(echo "$sizes" | tr ',' '|'))\$"
for arch in x86_64 i386; do
    dir=build/bench-native
    [ "$arch" = i386 ] && dir=build/bench-native-i386
    rm -f "$raw/byte_bench-$arch.json"
    [ "$arch" = i386 ] && [ "$m32" = no ] && continue
    [ -x "$dir/byte_bench" ] || continue
    echo "== byte_bench: the byte functions, native $arch"
    $pin "$dir/byte_bench" "$work/corpus" --benchmark_filter="$size_filter" --benchmark_min_time=0.2 \
        --benchmark_out="$raw/byte_bench-$arch.json" --benchmark_out_format=json > "$raw/byte_bench-$arch.txt"
done

echo "== report"
rm -rf bench/results/raw && mkdir -p bench/results/raw
cp "$work/corpus/makeup.tsv" "$raw"/
cp "$raw"/about.txt "$raw"/*.tsv bench/results/raw/
cp "$raw"/*.json bench/results/raw/ 2> /dev/null || true
python3 bench/report.py bench/results/raw bench/results
echo "wrote bench/results/results.md and bench/results/chart.svg"
[ "$status" -eq 0 ] || echo "zedbench found results that differ from the plain loops: see the check column" >&2
exit "$status"
