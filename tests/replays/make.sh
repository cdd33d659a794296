#!/usr/bin/env bash
# Records the runs in this folder anew, with a build's program (build/towsmash unless given) and the
# browser build (build-web, for the one made in the browser): after a change that makes these runs go
# otherwise, or a new version (a replay plays only on its own). Each run is a headless script from a
# fixed seed; beside each recording, NAME.expect.json keeps what its last frame showed, which
# tests/app/RecordedRunsTest.cpp checks along with the recording's own hash.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
game=${1:-$here/../../build/towsmash}
export SDL_VIDEODRIVER=dummy ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expect() {
  local name=$1
  node -e '
    const d = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    const panels = d.objects.filter((o) => /^\/Canvas\/[A-Za-z]+Panel$/.test(o.path) && o.active).map((o) => o.path);
    const keep = {scene: d.scene.name, frame: d.frame, counters: d.counters, panels};
    require("fs").writeFileSync(process.argv[2], JSON.stringify(keep, null, 1) + "\n");
  ' "$work/$name.json" "$here/$name.expect.json"
  echo "$name: $(stat -c %s "$here/$name.towsmash-replay") bytes"
}

record() {
  local name=$1 script=$2
  shift 2
  printf "$script" >"$work/$name.txt"
  "$game" --headless --prefs "" --script "$work/$name.txt" --record "$here/$name.towsmash-replay" \
    --dump "$work/$name.json" "$@"
  expect "$name"
}

# A run played in the browser (real frames of the page, its own build), replayed here for what it showed.
record_in_browser() {
  local name=$1 scene=$2 seed=$3
  node "$here/../web/RecordInBrowser.mjs" "${SITE:-$here/../../build-web}" "$scene" "$seed" "$here/$name.towsmash-replay"
  "$game" --headless --replay "$here/$name.towsmash-replay" --dump "$work/$name.json"
  expect "$name"
}

# The endless arena steered full right until a chaser catches the vehicle (frame 900 or so); the
# rewarded video is watched to the end and the run goes on to the next crash.
record endless-continue '1 joystick 1 0\n1000 click /Canvas/CrashPanel/Continue\n1000 ad finished\n' \
  --scene "Level Main" --seed 3 --frames 2400
# Half a minute of the autoplay in the endless arena: waves smashed, power-ups, chasers.
record endless-autoplay '' --scene "Level Main" --seed 7 --autoplay --frames 1800
# The first challenge level cleared by the autoplay: the level-won panel, before its Next is pressed.
record challenge-won '' --scene "Level 01" --seed 3 --autoplay --frames 380
# The first challenge level's clock runs out (frame 3600); the video gives the minute back.
record challenge-time-up-continue '1 joystick 1 0\n3700 click /Canvas/TimePanel/Continue\n3700 ad finished\n' \
  --scene "Level 01" --seed 3 --frames 4300
# Started from the main menu, beside its music: the replay makes the menu's first frame first.
record menu-endless '60 click /Canvas/Modes/Start\n90 click /Canvas/Modes/Endless\n200 joystick -1 0\n' \
  --seed 4 --frames 1500
# The fifth challenge level cleared by the autoplay in the browser (so a browser's recording is checked
# on the desktop; tests/web/ShareTest.mjs plays a desktop one in the browser).
record_in_browser browser-challenge-won "Level 05" 2
