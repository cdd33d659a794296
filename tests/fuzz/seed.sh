#!/usr/bin/env bash
# Fills a fuzz corpus folder with real inputs: the game's scenes and templates (and the test scenes), the
# input scripts in tests/fuzz/scripts, written like the ones the tests drive the game with, or the
# recordings in tests/replays. Each copy
# is named after its path, so the corpus is the same set of files on every machine and every run.
set -euo pipefail
target=$1 corpus=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
copy() {
  (cd "$root" && find "$@" | LC_ALL=C sort) | while IFS= read -r f; do cp "$root/$f" "$corpus/${f//\//_}"; done
}
case "$target" in
  SceneLoaderFuzz)
    copy assets tests/fixtures -name '*.json' -size -64k
    # A corpus never starts empty.
    printf '{"format": 1, "objects": []}' >"$corpus/minimal" ;;
  ScriptFuzz)
    copy tests/fuzz/scripts tests/fixtures -name '*.txt'
    printf '1 quit\n' >"$corpus/minimal" ;;
  RecordingFuzz)
    copy tests/replays -name '*.towsmash-replay'
    # A link's text, as a page's address carries it.
    printf 'https://example.org/towsmash/#replay=' >"$corpus/link"
    base64 -w0 "$root/tests/replays/endless-continue.towsmash-replay" | tr '+/' '-_' | tr -d '=' >>"$corpus/link"
    printf 'TSRP' >"$corpus/minimal" ;;
  *) echo "seed.sh: no seeds for $target" >&2; exit 1 ;;
esac
