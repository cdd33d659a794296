// A run shared from the browser build, opened as a link in another browser: in headless Chromium as a
// phone, the autoplay clears the first challenge level, a tap on the level-won panel's "Share" makes
// the run's link (the run in the address's fragment), and the link opened in a new profile plays the
// same run to the same end: the same smashes, the same level-won panel, the state its recording
// checks reached exactly; then the menu, with that profile's own fresh state. A run recorded on the
// desktop plays here to the very state it recorded too.
//
// Run as: node tests/web/ShareTest.mjs SITE_FOLDER (tools/test.sh runs it after the smoke test).

import { readFileSync } from "node:fs";
import { serve } from "../../tools/web/serve.mjs";
import { Chromium, findChromium } from "./Chromium.mjs";

const site = process.argv[2];
if (!site) {
  console.error("usage: node tests/web/ShareTest.mjs SITE_FOLDER");
  process.exit(2);
}
const executable = findChromium();
if (!executable) {
  console.error("ShareTest: no chromium on PATH (tools/install-deps.sh installs Debian's)");
  process.exit(1);
}

const phone = { width: 540, height: 960 };
// The end panels' "Share" / "Save replay" button at 540 x 960: the panel's middle and (170, -444)
// reference pixels from it, at half scale.
const shareButton = { x: 355, y: 702 };

let failures = 0;
const pageLog = [];
function check(ok, what, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? ` (${detail})` : ""}`);
  if (!ok) failures++;
}

const dumpOf = async (b) =>
  JSON.parse(
    await b.evaluate(
      "Module.ccall('towsmash_dump', 'boolean', ['string'], ['/tmp/dump.json']) && " +
        "Module.FS.readFile('/tmp/dump.json', { encoding: 'utf8' })"
    )
  );
const verdictOf = (b) => b.evaluate("Module.ccall('towsmash_replay_verdict', 'string', [], [])");
const active = (dump, path) => dump.objects.some((o) => o.path === path && o.active);
const labelOf = (dump, path) => {
  const o = dump.objects.find((x) => x.path === path);
  const t = o && o.components.find((c) => c.type === "Text");
  return t ? t.fields.text : null;
};

const server = await serve(site, 0);
const url = `http://127.0.0.1:${server.address().port}/index.html`;
const browsers = [];
const launch = async () => {
  const b = await Chromium.launch({ executable, log: (t) => pageLog.push(t) });
  await b.emulatePhone(phone.width, phone.height);
  browsers.push(b);
  return b;
};
const watchdog = setTimeout(() => {
  console.error("ShareTest: still running after 150 s; giving up");
  process.exit(1);
}, 150000);

try {
  // --- the run, and its link ---------------------------------------------------------------------------
  const player = await launch();
  await player.navigate(`${url}?scene=Level%2001&autoplay&seed=3`);
  await player.waitFor("window.towsmashFirstFrame", 30000, "the first frame");
  // The autoplay presses "Next level" 1.2 s after the level is cleared: the tap comes before, once the
  // panel is in place.
  await player.waitFor(
    "Module.ccall('towsmash_dump', 'boolean', ['string'], ['/tmp/dump.json']) && " +
      "JSON.parse(Module.FS.readFile('/tmp/dump.json', { encoding: 'utf8' })).objects" +
      ".some((o) => o.path === '/Canvas/LevelWonPanel' && o.active)",
    60000,
    "the autoplay to clear the first level"
  );
  // It slides in over 0.45 s.
  await new Promise((ok) => setTimeout(ok, 600));
  const label = labelOf(await dumpOf(player), "/Canvas/LevelWonPanel/Share/Label");
  check(label === "Share", "the panel's button says Share in the browser", label);
  await player.tap(shareButton.x, shareButton.y);
  const link = await player.waitFor("window.towsmashLastShare", 5000, "the run's link");
  const won = await dumpOf(player);
  check(won.scene.name === "Level 01" && active(won, "/Canvas/LevelWonPanel"), "the link is made on the level-won panel",
        won.scene.name);
  const smashed = won.counters["EnemyController.enemiesKilled"];
  check(smashed > 0, "the run smashed enemies", `${smashed}`);
  check(/#replay=[A-Za-z0-9_-]+$/.test(link), "the run is in the link's fragment", `${link.length} characters`);
  const coins = await player.evaluate("Module.ccall('towsmash_pref_int', 'number', ['string', 'number'], ['coin', -1])");

  // --- the link in another browser -----------------------------------------------------------------------
  const friend = await launch();
  await friend.navigate(link);
  await friend.waitFor("window.towsmashFirstFrame", 30000, "the first frame of the link");
  let seen = null;
  for (const end = Date.now() + 60000; Date.now() < end; ) {
    const d = await dumpOf(friend);
    if (d.scene.name === "Level 01" && active(d, "/Canvas/LevelWonPanel")) seen = d;
    if ((await verdictOf(friend)) !== "playing") break;
    await new Promise((ok) => setTimeout(ok, 100));
  }
  check(seen !== null, "the link plays the run to its level-won panel");
  if (seen) {
    check(seen.counters["EnemyController.enemiesKilled"] === smashed, "with the same smashes",
          `${seen.counters["EnemyController.enemiesKilled"]} of ${smashed}`);
    check(active(seen, "/ReplayViewer"), "with the replay's controls");
  }
  const verdict = await verdictOf(friend);
  check(verdict === "", "and reaches the very state its run recorded", verdict);
  const after = await friend.waitFor(
    "Module.ccall('towsmash_dump', 'boolean', ['string'], ['/tmp/dump.json']) && " +
      "(d => d.scene.name === 'Main Menu' && d)(JSON.parse(Module.FS.readFile('/tmp/dump.json', { encoding: 'utf8' })))",
    10000,
    "the menu after the replay"
  );
  check(after.scene.name === "Main Menu", "then the menu comes back");
  const theirs = await friend.evaluate("Module.ccall('towsmash_pref_int', 'number', ['string', 'number'], ['coin', -1])");
  check(theirs === 300, "with the friend's own coins, untouched by the replay", `${theirs}, the player has ${coins}`);

  // --- a run recorded on the desktop plays the same here --------------------------------------------------
  const desktop = readFileSync(new URL("../replays/challenge-won.towsmash-replay", import.meta.url));
  const desktopText = desktop.toString("base64").replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  await friend.navigate("about:blank");
  await friend.navigate(`${url}#replay=${desktopText}`);
  await friend.waitFor("window.towsmashFirstFrame", 30000, "the first frame of the desktop's run");
  await new Promise((ok) => setTimeout(ok, 500));
  const played = await friend.waitFor(
    "(v => v !== 'playing' && v + '.')(Module.ccall('towsmash_replay_verdict', 'string', [], []))",
    60000,
    "the desktop's run to play"
  );
  check(played === ".", "a run recorded on the desktop plays to its recorded state here", played);

  // --- a damaged link is refused on the screen, and the game plays on ---------------------------------
  pageLog.length = 0;
  // (Another page first: a new fragment alone would be a reload by the page's own hand.)
  await friend.navigate("about:blank");
  await friend.navigate(link.slice(0, link.length - 40));
  await friend.waitFor("window.towsmashFirstFrame", 30000, "the first frame of a damaged link");
  const refused = await dumpOf(friend);
  const notice = (labelOf(refused, "/ReplayNotice/Band/Label") || "").replace(/\n/g, " ");
  check(refused.scene.name === "Main Menu" && /damaged or cut short/.test(notice),
        "a damaged link is refused with a message on the screen", `${refused.scene.name}: ${notice}`);
} catch (e) {
  check(false, e.message);
} finally {
  clearTimeout(watchdog);
  for (const b of browsers) await b.dispose();
  server.close();
}

const errors = pageLog.filter((t) => /^uncaught|console\.error/.test(t));
check(errors.length === 0, "no errors on the page", errors.join(" | "));
if (failures) {
  console.log("page console:\n  " + pageLog.join("\n  "));
  console.log(`ShareTest: ${failures} check(s) failed`);
  process.exit(1);
}
console.log("ShareTest: all checks passed");
