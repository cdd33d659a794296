#!/usr/bin/env bash
# Fills a fuzz corpus folder with real inputs: the game's scenes and templates (and the test scenes), or
# the input scripts in tests/fuzz/scripts, written like the ones the tests drive the game with.
set -euo pipefail
target=$1 corpus=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
case "$target" in
  SceneLoaderFuzz)
    find "$root/assets" "$root/tests/fixtures" -name '*.json' -size -64k -exec cp --backup=numbered {} "$corpus"/ \;
    # A corpus never starts empty.
    printf '{"format": 1, "objects": []}' >"$corpus/minimal" ;;
  ScriptFuzz)
    find "$root/tests/fuzz/scripts" "$root/tests/fixtures" -name '*.txt' -exec cp --backup=numbered {} "$corpus"/ \;
    printf '1 quit\n' >"$corpus/minimal" ;;
  *) echo "seed.sh: no seeds for $target" >&2; exit 1 ;;
esac
