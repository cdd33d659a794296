// The browser build in headless Chromium, played as a phone would: the page loads and draws the main
// menu, taps on the screen start an endless run, audio starts with the first touch, the canvas fills a
// portrait screen and keeps its shape on a wide one, and the coins survive a reload and a browser
// restart while a foreign stored database is set aside.
//
// Run as: node tests/web/SmokeTest.mjs SITE_FOLDER [--shots FOLDER]
// (tools/test.sh runs it after tools/web.sh has built the site; --shots keeps the screenshots.)

import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { serve } from "../../tools/web/serve.mjs";
import { Chromium, findChromium } from "./Chromium.mjs";
import { check, coinsIn, dumpOf, failed, firstFrame } from "./Harness.mjs";
import { offline } from "./Offline.mjs";
import { onAPhone, phone as today } from "./Phone.mjs";
import { storageFailures } from "./StorageFailures.mjs";
import { twoTabs } from "./TwoTabs.mjs";

const args = process.argv.slice(2);
const site = args[0];
const shots = args.includes("--shots") ? args[args.indexOf("--shots") + 1] : null;
if (!site) {
  console.error("usage: node tests/web/SmokeTest.mjs SITE_FOLDER [--shots FOLDER]");
  process.exit(2);
}
const executable = findChromium();
if (!executable) {
  console.error("SmokeTest: no chromium on PATH (tools/install-deps.sh installs Debian's)");
  process.exit(1);
}

// A phone's portrait screen in CSS pixels, and where the buttons tapped are drawn on it.
const phone = { width: 540, height: 960 };
const playButton = { x: 270, y: 865 };
const endlessButton = { x: 155, y: 865 };
const pauseButton = { x: 482, y: 57 };

// Every console message of every page; the errors among them are kept apart, for the last check.
const pageLog = [];
const pageErrors = [];
const logLine = (t) => {
  pageLog.push(t);
  if (/^uncaught|console\.error/.test(t)) pageErrors.push(t);
};

const server = await serve(site, 0);
const origin = `http://127.0.0.1:${server.address().port}`;
const url = `${origin}/index.html`;
let browser = null;
const launch = async (profile) => {
  const b = await Chromium.launch({ executable, profile, log: logLine });
  await b.emulatePhone(phone.width, phone.height);
  return b;
};
// A phone of today: 390 x 844 CSS pixels at 3 device pixels each (1170 x 2532), touch.
const launchPhone = async (profile) => {
  const b = await Chromium.launch({ executable, profile, log: logLine });
  await b.emulatePhone(today.width, today.height, today.dpr);
  return b;
};

const isGreen = ([r, g, b]) => g > 150 && r < 120 && b < 120;
const isBlack = ([r, g, b]) => r + g + b < 30;

const watchdog = setTimeout(() => {
  console.error("SmokeTest: still running after 400 s; giving up");
  process.exit(1);
}, 400000);

try {
  browser = await launch();
  const profile = browser.profile;

  // --- the page loads and draws the main menu ---------------------------------------------------------
  const started = Date.now();
  await browser.navigate(url);
  const shown = await firstFrame(browser);
  console.log(`     first frame ${Math.round(shown)} ms after the page was asked for (${Date.now() - started} ms wall)`);
  // The menu opens behind a fading cover; its gold coin and yellow PLAY button show once it has gone.
  const isGold = ([r, g, b]) => r > 242 && g > 170 && g < 220 && b < 100;
  let shot;
  for (const end = Date.now() + 5000; ; ) {
    shot = await browser.screenshot();
    if ((isGold(shot.pixel(30, 53)) && isGold(shot.pixel(100, 865))) || Date.now() > end) break;
  }
  if (shots) writeFileSync(join(shots, "web-menu.png"), shot.png);
  check(isGold(shot.pixel(30, 53)) && isGold(shot.pixel(100, 865)), "the menu's coin and PLAY button are drawn",
        JSON.stringify([shot.pixel(30, 53), shot.pixel(100, 865)]));
  const corners = [shot.pixel(3, 3), shot.pixel(phone.width - 3, phone.height - 3)];
  check(corners.every(isGreen), "the menu fills the portrait screen", JSON.stringify(corners));
  check((await dumpOf(browser)).scene.name === "Main Menu", "the game starts in the main menu");
  check((await coinsIn(browser)) === 300, "with the 300 starting coins", `${await coinsIn(browser)}`);

  const audio = () => browser.evaluate("Module.audioContexts.map((c) => c.state).join(',')");
  check((await audio()) === "suspended", "sound waits for the first touch", await audio());

  // --- taps on PLAY and on Endless start an endless run ---------------------------------------------------
  await browser.tap(playButton.x, playButton.y);
  await new Promise((ok) => setTimeout(ok, 500));
  await browser.tap(endlessButton.x, endlessButton.y);
  await browser.waitFor(
    "Module.ccall('towsmash_dump', 'boolean', ['string'], ['/tmp/dump.json']) && " +
      "JSON.parse(Module.FS.readFile('/tmp/dump.json', { encoding: 'utf8' })).scene.name === 'Level Main'",
    10000,
    "the taps on PLAY and Endless to start an endless run"
  );
  check(true, "taps on PLAY and Endless start an endless run");
  await browser.waitFor("Module.audioContexts.every((c) => c.state === 'running')", 5000, "sound to start");
  check(true, "the first touch starts the sound");

  // --- the game plays itself from the menu, earns coins, and a tap pauses it ----------------------------
  await browser.navigate(`${url}?autoplay&seed=3`);
  await firstFrame(browser);
  const coins = await browser.waitFor(
    "(() => { const c = Module.ccall('towsmash_pref_int', 'number', ['string', 'number'], ['coin', -1]); " +
      "return c >= 309 && c; })()",
    60000,
    "autoplay to earn 9 coins"
  );
  if (shots) writeFileSync(join(shots, "web-wave.png"), (await browser.screenshot()).png);
  await browser.tap(pauseButton.x, pauseButton.y);
  await browser.waitFor(
    "Module.ccall('towsmash_dump', 'boolean', ['string'], ['/tmp/dump.json']) && " +
      "JSON.parse(Module.FS.readFile('/tmp/dump.json', { encoding: 'utf8' })).timeScale === 0",
    5000,
    "the tap on the pause button to pause the game"
  );
  check(true, "a tap on the pause button pauses the game");
  const saved = await coinsIn(browser);
  check(saved >= coins, "the paused game keeps its coins", `${saved}`);

  // --- a desktop window: the game keeps its shape, centred ---------------------------------------------
  await browser.send("Emulation.setDeviceMetricsOverride",
                     { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false });
  await new Promise((ok) => setTimeout(ok, 500));
  shot = await browser.screenshot();
  const bars = [shot.pixel(100, 360), shot.pixel(1180, 360)];
  const inside = [shot.pixel(640 - 180, 700), shot.pixel(640 + 180, 20)];
  check(bars.every(isBlack) && !inside.some(isBlack), "a wide window shows the game 9:16, centred",
        `beside ${JSON.stringify(bars)}, inside ${JSON.stringify(inside)}`);
  await browser.emulatePhone(phone.width, phone.height);

  // --- the coins survive a reload, and a browser restart ---------------------------------------------------
  // Every committed write is in IndexedDB within a second.
  await new Promise((ok) => setTimeout(ok, 1000));
  await browser.reload();
  await firstFrame(browser);
  const reloaded = await coinsIn(browser);
  check(reloaded === saved, "a reload keeps the coins", `${reloaded} of ${saved}`);
  await browser.close();
  browser = await launch(profile);
  await browser.navigate(url);
  await firstFrame(browser);
  const restarted = await coinsIn(browser);
  check(restarted === saved, "a browser restart keeps the coins", `${restarted} of ${saved}`);

  // --- a foreign stored database is set aside with a message, and the game starts afresh --------------
  await browser.evaluate(
    "Module.FS.writeFile('/prefs/prefs.sqlite3', " +
      "'not a database, but the notes of another program\\n'.repeat(20)); " +
      "Module.persistPrefs()"
  );
  pageLog.length = 0;
  await browser.reload();
  await firstFrame(browser);
  const warned = pageLog.find((t) => /preferences file \/prefs\/prefs\.sqlite3 is damaged .*moved it to/.test(t));
  check(!!warned, "a foreign database is set aside with a message", warned || "no message");
  const aside = await browser.evaluate("Module.FS.readdir('/prefs').filter((n) => n.includes('.damaged-'))");
  check(aside.length === 1, "the set-aside file is kept", JSON.stringify(aside));
  check((await coinsIn(browser)) === 300, "the game starts afresh, with the 300 starting coins");
  const dump = await dumpOf(browser);
  check(dump.scene.name === "Main Menu", "in the main menu", `scene ${dump.scene.name}, frame ${dump.frame}`);
  await browser.reload();
  await firstFrame(browser);
  const kept = await browser.evaluate("Module.FS.readdir('/prefs').filter((n) => n.includes('.damaged-'))");
  check(kept.length === 1, "the set-aside file is still there after a reload", JSON.stringify(kept));

  // --- a game that cannot start says so on the page --------------------------------------------------
  pageLog.length = 0;
  await browser.navigate(`${url}?scene=NoSuchScene`);
  const said = await browser.waitFor(
    "/stopped on an error/.test(document.getElementById('status').textContent) && " +
      "document.getElementById('status').textContent",
    30000,
    "the page to say the game stopped"
  );
  check(pageLog.some((t) => t.includes("scenes/NoSuchScene.json: no such scene")),
        "a scene that is not there stops the game with a message", said);
  await browser.dispose();
  browser = null;
  // That game's error is the one the page is meant to have.
  pageLog.length = 0;
  pageErrors.length = 0;

  await storageFailures({ launch, origin, pageLog });
  await onAPhone({ launch: launchPhone, origin, shots, pageLog });
  await twoTabs({ launch: launchPhone, origin, shots, pageLog });
  await offline({ launch: launchPhone, site });
} catch (e) {
  check(false, e.message);
} finally {
  clearTimeout(watchdog);
  if (browser) await browser.dispose();
  server.close();
}

check(pageErrors.length === 0, "no errors on the page", pageErrors.join(" | "));
if (failed()) {
  console.log("page console:\n  " + pageLog.join("\n  "));
  console.log(`SmokeTest: ${failed()} check(s) failed`);
  process.exit(1);
}
console.log("SmokeTest: all checks passed");
