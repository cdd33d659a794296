#!/usr/bin/env bash
# Builds everything (installing what it needs first) and runs every test: the optimised build, the
# AddressSanitizer + UndefinedBehaviorSanitizer build of the tests, the browser version played in
# headless Chromium, and a minute of each fuzz target.
# Set TOWSMASH_FUZZ_SECONDS to fuzz each target longer (or shorter) by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

# No display and no sound device are needed: the dummy video driver and OpenAL Soft's null output.
export SDL_VIDEODRIVER=dummy ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOWSMASH_SANITIZE=ON >/dev/null
cmake --build build-asan --target towsmash_tests towsmash_sounds
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The browser version: built from Debian's sources with emcc, then played in headless Chromium.
tools/web.sh
node tests/web/SmokeTest.mjs build-web

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOWSMASH_FUZZ=ON >/dev/null
fuzzers=$(find tests -name '*Fuzz.cpp' -exec basename {} .cpp \; 2>/dev/null | sort)
if [ -n "$fuzzers" ]; then
  # shellcheck disable=SC2086
  cmake --build build-fuzz --target $fuzzers
  for f in $fuzzers; do
    corpus=$(mktemp -d)
    tests/fuzz/seed.sh "$f" "$corpus"
    build-fuzz/tests/"$f" -max_total_time="${TOWSMASH_FUZZ_SECONDS:-60}" -rss_limit_mb=2048 -print_final_stats=0 \
      "$corpus" 2>&1 | tail -n 3
    rm -rf "$corpus"
  done
fi
