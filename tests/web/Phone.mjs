// The page on a phone of today (390 x 844 CSS pixels at 3 device pixels each, touch), as a player
// meets it: the menu comes without waiting for the sound clips and is drawn at the capped size; taps
// start a run and a finger steers it; the crash vibrates; the screen is kept awake in a run; hiding
// the page pauses the run through the game's own pause; the installed app's back gesture is Escape and
// never leaves a run; the notch's safe area moves the HUD clear of it; and a phone held sideways is
// asked to be turned upright.

import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { check, dumpOf, firstFrame, sleep, waitForDump, waitForScene } from "./Harness.mjs";

export const phone = { width: 390, height: 844, dpr: 3 };
// Where the buttons tapped are on that screen, in CSS pixels: the game's 1080 x 1920 reference canvas
// is scaled by 390 / 1080 and anchored as its scenes say.
const scale = phone.width / 1080;
const playButton = { x: 195, y: phone.height - 185 * scale };
const endlessButton = { x: 195 - 230 * scale, y: phone.height - 185 * scale };
// The coin of the coin label, its middle in device pixels.
const coinAt = { x: 98 * scale * phone.dpr, y: 108 * scale * phone.dpr };
// The joystick's knob in a level, at rest.
const joystick = { x: 75, y: 762 };

const objectAt = (d, path) => d.objects.find((o) => o.path === path);
const isGold = ([r, g, b]) => r > 242 && g > 170 && g < 220 && b < 100;
/// Whether a fair part of the square of `side` device pixels around (x, y) is the coin's gold.
const goldAround = (shot, x, y, side = 40) => {
  let gold = 0;
  for (let dy = -side / 2; dy < side / 2; dy += 2)
    for (let dx = -side / 2; dx < side / 2; dx += 2) if (isGold(shot.pixel(x + dx, y + dy))) gold++;
  return gold >= (side * side) / 4 / 10;
};

async function startEndlessRun(b) {
  await b.tap(playButton.x, playButton.y);
  await sleep(500);
  await b.tap(endlessButton.x, endlessButton.y);
  await waitForScene(b, "Level Main", 10000, "the taps on PLAY and Endless to start an endless run");
  // The level opens behind a cover for a moment.
  await sleep(1200);
}

/// A finger down at (x, y), moved by (dx, dy) over `ms`, and lifted.
async function drag(b, x, y, dx, dy, ms) {
  await b.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y, id: 1 }] });
  const steps = 10;
  for (let i = 1; i <= steps; i++) {
    await sleep(ms / steps);
    await b.send("Input.dispatchTouchEvent", {
      type: "touchMove",
      touchPoints: [{ x: x + (dx * i) / steps, y: y + (dy * i) / steps, id: 1 }],
    });
  }
  await b.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

/// Hides the page the way a phone does when the player goes to another app: another tab comes to the
/// front. Resolves to a function that brings the page back.
async function hide(b) {
  const other = await b.openTab();
  await b.send("Target.activateTarget", { targetId: other.targetId }, null);
  await b.waitFor("document.hidden", 5000, "the page to be hidden");
  return async () => {
    await b.send("Target.activateTarget", { targetId: b.targetId }, null);
    await other.closeTab();
    await b.waitFor("!document.hidden", 5000, "the page to show again");
  };
}

/// `launch()` starts a browser emulating the phone; `origin` serves the site; `shots` is a folder for
/// the screenshots, or null; `pageLog` collects the console of every page.
export async function onAPhone({ launch, origin, shots, pageLog }) {
  const url = `${origin}/index.html`;
  const keep = (name, shot) => shots && writeFileSync(join(shots, name), shot.png);
  let b = null;
  try {
    b = await launch();
    // Every vibration the page asks for.
    await b.send("Page.addScriptToEvaluateOnNewDocument", {
      source: "window.vibrations = []; navigator.vibrate = (ms) => { window.vibrations.push(ms); return true; };",
    });

    // --- the menu, drawn at the capped size, before the sound clips are made --------------------------
    pageLog.length = 0;
    await b.navigate(`${url}?seed=2`);
    const shown = await firstFrame(b);
    const clips = await b.waitFor("Module.clipsArrivedAt", 30000, "the sound clips");
    check(shown < clips, "the menu is drawn before the sound clips are made",
          `first frame ${Math.round(shown)} ms, clips ${Math.round(clips)} ms after the page was asked for`);
    const canvas = await b.evaluate("[Module.canvas.width, Module.canvas.height]");
    check(canvas[0] === 682 && canvas[1] === 1477, "the 1170 x 2532 screen is drawn at 682 x 1477, scaled up",
          canvas.join(" x "));
    let shot;
    for (const end = Date.now() + 5000; ; ) {
      shot = await b.screenshot();
      if ((goldAround(shot, coinAt.x, coinAt.y) && isGold(shot.pixel(60 * 3, playButton.y * 3))) || Date.now() > end) break;
    }
    keep("phone-menu.png", shot);
    check(shot.width === 1170 && goldAround(shot, coinAt.x, coinAt.y) && isGold(shot.pixel(60 * 3, playButton.y * 3)),
          "the menu's coin and PLAY button are drawn on the phone",
          `${shot.width} x ${shot.height}, ${JSON.stringify([shot.pixel(coinAt.x, coinAt.y), shot.pixel(180, playButton.y * 3)])}`);
    await waitForDump(b, "d.sounds.some((s) => s.clip === 'GameMusic' && s.playing)", 5000, "the menu music");
    check(!pageLog.some((t) => /sound clip|stays silent/.test(t)), "the sounds asked for before the clips came are skipped without a word",
          pageLog.filter((t) => /sound clip|stays silent/.test(t)).join(" | "));

    // --- taps start a run, a finger steers it; the screen stays awake; the crash vibrates ---------------
    check(!(await b.evaluate("Module.screenKeptAwake()")), "in the menu the screen may sleep");
    await startEndlessRun(b);
    await b.waitFor("Module.screenKeptAwake()", 5000, "the screen's wake lock in the run");
    check(true, "in a run the screen is kept awake");
    const heading = (await dumpOf(b)).objects.find((o) => o.tag === "Player");
    await drag(b, joystick.x, joystick.y, 60, 0, 600);
    const after = (await dumpOf(b)).objects.find((o) => o.tag === "Player");
    check(Math.abs(after.rotation - heading.rotation) > 5, "a finger on the screen steers the vehicle",
          `heading ${heading.rotation.toFixed(1)} -> ${after.rotation.toFixed(1)} degrees`);
    keep("phone-run.png", await b.screenshot());
    // Hands off, seed 2: the vehicle drives into the wave.
    await waitForDump(b, "d.objects.some((o) => o.path === '/Canvas/CrashPanel' && o.activeInHierarchy)", 30000,
                      "the vehicle to crash");
    const vibrations = await b.waitFor("window.vibrations.length && window.vibrations", 3000, "a vibration");
    check(vibrations.length === 1 && vibrations[0] === 250, "the crash vibrates the phone, once, briefly",
          JSON.stringify(vibrations));
    await b.waitFor("!Module.screenKeptAwake()", 5000, "the wake lock to go after the crash");
    check(true, "after the crash the screen may sleep again");

    // --- hidden during a run: the game's own pause, shown on return ---------------------------------------
    await b.navigate(url);
    await firstFrame(b);
    await startEndlessRun(b);
    check((await dumpOf(b)).timeScale === 1, "a new run is in play");
    const back = await hide(b);
    const hidden = await dumpOf(b);
    await back();
    await sleep(500);
    const returned = await dumpOf(b);
    const panel = objectAt(returned, "/Canvas/PausePanel");
    const music = returned.sounds.find((s) => s.clip === "GameMusic2");
    check(hidden.timeScale === 0 && returned.timeScale === 0 && panel && panel.activeInHierarchy,
          "hiding the page pauses the run; the pause panel is there on return",
          `time scale ${hidden.timeScale} hidden, ${returned.timeScale} back; panel ${panel && panel.activeInHierarchy}`);
    check(music && !music.playing, "and the level music has stopped", JSON.stringify(music));
    keep("phone-pause.png", await b.screenshot());

    // --- the installed app's back gesture is Escape and never leaves a run ----------------------------
    await b.navigate(`${url}?app`);
    await firstFrame(b);
    await startEndlessRun(b);
    const depth = await b.evaluate("history.length");
    await b.evaluate("history.back(), true");
    await waitForDump(b, "d.timeScale === 0", 5000, "the back gesture to pause the run");
    check(objectAt(await dumpOf(b), "/Canvas/PausePanel").activeInHierarchy, "the back gesture pauses the run");
    await b.evaluate("history.back(), true");
    await waitForDump(b, "d.timeScale === 1", 5000, "the second back gesture to close the pause panel");
    const still = await dumpOf(b);
    check(still.scene.name === "Level Main" && !objectAt(still, "/Canvas/PausePanel").activeInHierarchy &&
            (await b.evaluate("location.search")) === "?app" && (await b.evaluate("history.length")) === depth,
          "a second one closes the pause panel, and the game is still there");

    // --- the notch: the HUD moves clear of the safe-area insets -----------------------------------------
    const pauseY = objectAt(await dumpOf(b), "/Canvas/Hud/Pause").position[1];
    await b.send("Emulation.setSafeAreaInsetsOverride", { insets: { top: 47, bottom: 34 } });
    await b.evaluate("window.dispatchEvent(new Event('resize')), true");
    await sleep(300);
    const notched = await dumpOf(b);
    // 47 CSS pixels are 130 of the game's reference pixels (1080 across 390 CSS pixels).
    const moved = pauseY - objectAt(notched, "/Canvas/Hud/Pause").position[1];
    check(Math.abs(moved - (47 * 1080) / phone.width) < 3, "the HUD's pause button moves down clear of a notch",
          `by ${moved.toFixed(1)} reference pixels`);
    keep("phone-notch.png", await b.screenshot());
    await b.send("Emulation.setSafeAreaInsetsOverride", { insets: {} });

    // --- held sideways in a tab: the "turn your phone upright" picture, and the run pauses ----------------
    await b.navigate(url);
    await firstFrame(b);
    await startEndlessRun(b);
    await b.emulatePhone(phone.height, phone.width, phone.dpr);
    await b.waitFor("getComputedStyle(document.getElementById('upright')).display === 'flex'", 5000,
                    "the turn-upright picture");
    await waitForDump(b, "d.timeScale === 0", 5000, "the run to pause when the phone is turned");
    keep("phone-upright.png", await b.screenshot());
    check(true, "a phone held sideways in a tab asks to be turned upright, and the run pauses");
    await b.emulatePhone(phone.width, phone.height, phone.dpr);
    await b.waitFor("getComputedStyle(document.getElementById('upright')).display === 'none'", 5000,
                    "the picture to go when the phone is upright");
    check(true, "upright again, the game shows");
  } finally {
    if (b) await b.dispose();
  }
}
