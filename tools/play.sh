#!/usr/bin/env bash
# Builds the game (installing what it needs first) and plays it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOWSMASH_TESTS=OFF >/dev/null
cmake --build build --target towsmash towsmash_sounds
exec build/towsmash "$@"
