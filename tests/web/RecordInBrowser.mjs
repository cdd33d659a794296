// Records a run in the browser build, for tests/replays (its make.sh): in headless Chromium as a
// phone, the autoplay plays SCENE from SEED until an end panel shows, a tap on its "Share" makes the
// run's link, and the recording it carries is written to OUT (a .towsmash-replay file).
//
// Run as: node tests/web/RecordInBrowser.mjs SITE_FOLDER SCENE SEED OUT

import { writeFileSync } from "node:fs";
import { serve } from "../../tools/web/serve.mjs";
import { Chromium, findChromium } from "./Chromium.mjs";

const [site, scene, seed, out] = process.argv.slice(2);
if (!out) {
  console.error("usage: node tests/web/RecordInBrowser.mjs SITE_FOLDER SCENE SEED OUT");
  process.exit(2);
}
const server = await serve(site, 0);
const browser = await Chromium.launch({ executable: findChromium() });
try {
  await browser.emulatePhone(540, 960);
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  await browser.navigate(`${url}?scene=${encodeURIComponent(scene)}&autoplay&seed=${seed}`);
  await browser.waitFor("window.towsmashFirstFrame", 30000, "the first frame");
  await browser.waitFor(
    "Module.ccall('towsmash_dump', 'boolean', ['string'], ['/tmp/dump.json']) && " +
      "JSON.parse(Module.FS.readFile('/tmp/dump.json', { encoding: 'utf8' })).objects.some((o) => " +
      "['/Canvas/LevelWonPanel', '/Canvas/CrashPanel', '/Canvas/TimePanel'].includes(o.path) && o.active)",
    120000,
    "an end panel"
  );
  // The panel slides in; the autoplay goes on 1.2 s after the end.
  await new Promise((ok) => setTimeout(ok, 600));
  await browser.tap(355, 702);
  const link = await browser.waitFor("window.towsmashLastShare", 5000, "the run's link");
  const text = link.slice(link.indexOf("#replay=") + 8).replace(/-/g, "+").replace(/_/g, "/");
  writeFileSync(out, Buffer.from(text, "base64"));
} finally {
  await browser.dispose();
  server.close();
}
