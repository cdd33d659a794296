#!/usr/bin/env bash
# Fills a fuzz corpus folder with real inputs: the game's scenes and templates, or test scripts.
set -euo pipefail
target=$1 corpus=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
case "$target" in
  SceneLoaderFuzz) find "$root/assets" "$root/tests/fixtures" -name '*.json' -size -64k -exec cp {} "$corpus"/ \; ;;
  ScriptFuzz) find "$root/tests/fixtures" -name '*.txt' -exec cp {} "$corpus"/ \; ;;
esac
# A corpus never starts empty.
printf '{"format": 1, "objects": []}' >"$corpus/minimal"
