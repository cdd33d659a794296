#!/usr/bin/env bash
# The game in a real window under a private Xvfb (Mesa's llvmpipe for OpenGL), side by side with a bare
# SDL2 program that opens the same window on the same renderer, bare and fair (the fair one also opens
# a sound context and draws a full-window texture every frame): resident memory of each (peak, and the
# game's after one minute and at the end, and its highest in the second minute and in the last), on SDL's
# OpenGL and software renderers at 540x960 and 1080x1920.
# The four game runs and their bare programs run at the same time, each pair on its own X server.
#
#   bench/window-memory.sh BUILD_DIR [SECONDS]      (default 600: ten minutes of --autoplay)
#
# BUILD_DIR holds towsmash and bench/towsmash_bare_window (configure with -DTOWSMASH_BENCH=ON).
set -euo pipefail
build=${1:?usage: bench/window-memory.sh BUILD_DIR [SECONDS]}
seconds=${2:-600}
out=$(mktemp -d)
pids=()

status_mb() { # FIELD PID: a field of /proc/PID/status in MB, or nothing once the process is gone
  awk -v f="$1:" '$1 == f { printf "%.1f", $2 / 1024 }' "/proc/$2/status" 2>/dev/null || true
}

run() { # RENDERER SIZE
  local renderer=$1 size=$2 log="$out/$1-$2.txt"
  local w=${size%x*} h=${size#*x}
  Xvfb -displayfd 3 -screen 0 "$((w + 64))x$((h + 64))x24" -nolisten tcp 3>"$out/$1-$2.display" 2>/dev/null &
  local xvfb=$!
  for _ in $(seq 50); do [ -s "$out/$1-$2.display" ] && break; sleep 0.1; done
  local display=":$(head -n1 "$out/$1-$2.display")"
  export DISPLAY=$display SDL_RENDER_DRIVER=$renderer ALSOFT_DRIVERS=null
  unset SDL_VIDEODRIVER
  "$build/bench/towsmash_bare_window" "$size" 20 | tail -n1 >"$log.bare"
  "$build/bench/towsmash_bare_window" --fair "$size" 20 | tail -n1 >"$log.fair"
  local prefs="$out/$1-$2.sqlite3"
  "$build/towsmash" --scene "Level Main" --autoplay --seed 7 --size "$size" --prefs "$prefs" >/dev/null 2>&1 &
  local game=$! start=$SECONDS rss1="" peak="" rss="" early=0 late=0 t
  while kill -0 "$game" 2>/dev/null && [ $((SECONDS - start)) -lt "$seconds" ]; do
    sleep 1
    rss=$(status_mb VmRSS "$game"); peak=$(status_mb VmHWM "$game")
    [ -z "$rss" ] && continue
    t=$((SECONDS - start))
    [ -z "$rss1" ] && [ "$t" -ge 60 ] && rss1=$rss
    # The texture cache fills and empties as the arena changes, so one reading moves by a few MB
    # either way; the highest reading of a minute shows growth without that.
    [ "$t" -ge 60 ] && [ "$t" -lt 120 ] && early=$(awk -v a="$early" -v b="$rss" 'BEGIN { print (b > a ? b : a) }')
    [ "$t" -ge $((seconds - 60)) ] && late=$(awk -v a="$late" -v b="$rss" 'BEGIN { print (b > a ? b : a) }')
  done
  kill -TERM "$game" 2>/dev/null || true
  wait "$game" 2>/dev/null || true
  kill -TERM "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  local bare fair limit
  bare=$(sed -n 's/.*peak_MB=\([0-9.]*\).*/\1/p' "$log.bare")
  fair=$(sed -n 's/.*peak_MB=\([0-9.]*\).*/\1/p' "$log.fair")
  case $size in 1080x1920) limit=35 ;; 540x960) limit=20 ;; *) limit=0 ;; esac
  {
    echo "$renderer $size: bare $(cat "$log.bare") | fair $(cat "$log.fair")"
    echo "  game peak_MB=$peak rss_1min_MB=${rss1:-?} rss_end_MB=$rss high_minute2_MB=$early high_last_minute_MB=$late"
    awk -v g="$peak" -v b="$bare" -v f="$fair" -v l="$limit" 'BEGIN {
      printf "  game over bare %+.1f MB, over fair %+.1f MB (limit %d MB): %s\n", g - b, g - f, l,
        (l > 0 && g - f <= l) ? "met" : "missed" }'
  } >"$log"
}

for renderer in opengl software; do
  for size in 540x960 1080x1920; do
    run "$renderer" "$size" &
    pids+=($!)
  done
done
for p in "${pids[@]}"; do wait "$p"; done
cat "$out"/*-*.txt
# A window over its limit fails the run, as a benchmark figure over its limit should.
missed=$(grep -c ': missed$' "$out"/*-*.txt | awk -F: '{ n += $2 } END { print n + 0 }')
rm -rf "$out"
[ "$missed" -eq 0 ]
