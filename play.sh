#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DHELLGATE_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target hellgate
exec build/app/hellgate "$@"
