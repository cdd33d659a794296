#!/usr/bin/env bash
# Builds everything (installing what it needs first) and runs every test: the optimised build, the
# AddressSanitizer + UndefinedBehaviorSanitizer build of the tests, the browser version played in
# headless Chromium, and a fixed, seeded run of each fuzz target. Set TOWSMASH_FUZZ_SECONDS to fuzz each
# target for that long from a random seed, by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

# No display and no sound device are needed: the dummy video driver and OpenAL Soft's null output.
export SDL_VIDEODRIVER=dummy ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
jobs=$(nproc)

# The benchmarks are built with it but not run (their figures are read by hand, for docs/performance.md),
# so that a change to the engine cannot leave them broken unseen.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOWSMASH_BENCH=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOWSMASH_SANITIZE=ON >/dev/null
cmake --build build-asan --target towsmash_tests towsmash_sounds
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The browser version: built from Debian's sources with emcc, then played in headless Chromium.
tools/web.sh
node tests/web/SmokeTest.mjs build-web
node tests/web/ShareTest.mjs build-web

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOWSMASH_FUZZ=ON >/dev/null
fuzzers=$(find tests -name '*Fuzz.cpp' -exec basename {} .cpp \; 2>/dev/null | sort)
if [ -n "$fuzzers" ]; then
  # shellcheck disable=SC2086
  cmake --build build-fuzz --target $fuzzers
  # Some paths through the code follow addresses (maps keyed by pointers), so under address-space
  # randomisation two runs from one seed would explore differently; it is switched off where allowed.
  fixed=()
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    fixed=(setarch "$(uname -m)" -R)
  else
    echo "note: address-space randomisation stays on here, so the fuzz runs may differ from run to run"
  fi
  for f in $fuzzers; do
    # A fixed number of inputs from a fixed seed, over the seed corpus and every input that ever crashed
    # the target, so one commit always gives one answer. TOWSMASH_FUZZ_SECONDS=N instead fuzzes for N
    # seconds from a random seed, by hand; what it finds goes into tests/fuzz/$f/regressions/.
    case "$f" in
      SceneLoaderFuzz) runs=60000 ;;
      # Each input is read, written and read again through the range coder: some 3,000 a second.
      RecordingFuzz) runs=150000 ;;
      *) runs=400000 ;;
    esac
    budget=(-runs="$runs" -seed=1 -reload=0)
    [ -n "${TOWSMASH_FUZZ_SECONDS:-}" ] && budget=(-max_total_time="$TOWSMASH_FUZZ_SECONDS")
    corpus=$(mktemp -d) log=$(mktemp)
    tests/fuzz/seed.sh "$f" "$corpus"
    mkdir -p build-fuzz/findings
    echo "$f: ${budget[*]}"
    if ! "${fixed[@]}" build-fuzz/tests/"$f" "${budget[@]}" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix=build-fuzz/findings/ "$corpus" tests/fuzz/"$f"/regressions >"$log" 2>&1; then
      tail -n 60 "$log"
      echo "$f found an input that breaks it (in build-fuzz/findings/): add it to tests/fuzz/$f/regressions/" >&2
      exit 1
    fi
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$log"
    rm -rf "$corpus" "$log"
  done
fi
