#!/bin/sh
# Builds the playground and serves it on http://127.0.0.1:8000/ (another port: PORT=8080).
# The page is static: build/web/site can be put on any static host as it is.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake --preset web > /dev/null
cmake --build --preset web
port=${PORT:-8000}
echo "the playground: http://127.0.0.1:$port/ (Ctrl-C stops it)"
exec python3 -m http.server --bind 127.0.0.1 --directory build/web/site "$port"
