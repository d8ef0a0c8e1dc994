#!/bin/sh
# Installs what is missing, builds, and runs the filter once.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
./scripts/install-deps.sh
./scripts/build.sh build
./build/filter/rastertotarvo 1 user title 1 "" </dev/null >/dev/null
echo "Filter log:"
cat /tmp/vltk_log/cp.log 2>/dev/null || echo "(no log written)"
