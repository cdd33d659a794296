// The page as an installed app: Chromium's own installability check finds no error; a new build put
// on the server takes over at the next launch with every one of its files (the run going on meanwhile
// is left alone); a half-updated server (a new build's files beside an old towsmash.wasm) is never
// taken up; and with the server stopped the game starts from its service worker, with the saved coins.

import { copyFileSync, cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { spawnSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { serve } from "../../tools/web/serve.mjs";
import { check, coinsIn, dumpOf, firstFrame, waitForDump } from "./Harness.mjs";

const root = fileURLToPath(new URL("../..", import.meta.url));

/// The build's files as its service worker lists them: name -> SHA-256.
function filesOf(site) {
  const text = readFileSync(join(site, "sw.js"), "utf8");
  return JSON.parse(/const FILES = (\{[^}]*\});/.exec(text)[1]);
}

/// A copy of the build that differs in its page, its program's JavaScript and its WebAssembly (a
/// custom section appended, which changes no code), stamped as a build of its own. `mark` is set on
/// the page's window by its towsmash.js.
function variant(site, mark) {
  const dir = mkdtempSync(join(tmpdir(), `towsmash-build-${mark}-`));
  cpSync(site, dir, { recursive: true });
  writeFileSync(join(dir, "towsmash.js"),
                readFileSync(join(dir, "towsmash.js"), "utf8") + `\n;window.towsmashBuildMark = ${JSON.stringify(mark)};\n`);
  writeFileSync(join(dir, "index.html"), readFileSync(join(dir, "index.html"), "utf8") + `<!-- build ${mark} -->\n`);
  const name = Buffer.from("towsmash-test-build");
  const payload = Buffer.from(mark);
  const body = Buffer.concat([Buffer.from([name.length]), name, payload]);
  writeFileSync(join(dir, "towsmash.wasm"),
                Buffer.concat([readFileSync(join(dir, "towsmash.wasm")), Buffer.from([0, body.length]), body]));
  const names = Object.keys(filesOf(site));
  const r = spawnSync(process.execPath, [join(root, "tools/web/stamp.mjs"), join(root, "web/sw.js"), dir, ...names],
                      { encoding: "utf8" });
  if (r.status !== 0) throw new Error(`stamp.mjs: ${r.stderr}`);
  return dir;
}

/// The SHA-256 of every file of the build as this page gets it now (through its service worker).
const servedHashes = (b, names) =>
  b.evaluate(
    `Promise.all(${JSON.stringify(names)}.map(async (n) => { const r = await fetch(n); ` +
      "const h = await crypto.subtle.digest('SHA-256', await r.arrayBuffer()); " +
      "return [n, Array.from(new Uint8Array(h), (x) => x.toString(16).padStart(2, '0')).join('')]; }))" +
      ".then(Object.fromEntries)"
  );

/// The next launch: opens a new, empty window (so the browser stays up) and closes the game's window,
/// the last one; the game is opened again in the new window. With `newBuild`, waits until the
/// browser has let the waiting build in, as it does once no window of the game is left (a player's
/// next launch comes later than a test's). Returns the new window, a phone like the old one.
async function relaunch(b, newBuild) {
  const next = await b.openTab();
  await next.emulatePhone(390, 844, 3);
  // The worker that waits ("installed") is the one that must become the active one.
  let waiting = null;
  const activated = newBuild
    ? next.waitForEvent("ServiceWorker.workerVersionUpdated", (p) => {
        for (const v of p.versions) if (v.status === "installed") waiting = v.versionId;
        return p.versions.some((v) => v.versionId === waiting && v.status === "activated");
      })
    : null;
  if (newBuild) await next.send("ServiceWorker.enable");
  await b.closeTab();
  if (activated) await withTimeout(activated, 60000, "the new build's worker to take over");
  return next;
}

function withTimeout(promise, ms, what) {
  let timer;
  return Promise.race([
    promise.finally(() => clearTimeout(timer)),
    new Promise((_, fail) => {
      timer = setTimeout(() => fail(new Error(`timed out after ${ms / 1000} s waiting for ${what}`)), ms);
    }),
  ]);
}

const sameFiles = (a, b) => Object.keys(a).length === Object.keys(b).length && Object.keys(a).every((n) => a[n] === b[n]);

/// `launch()` starts a browser emulating a phone; `site` is the built page.
export async function offline({ launch, site }) {
  const server = await serve(site, 0);
  const port = server.address().port;
  const url = `http://127.0.0.1:${port}/index.html`;
  const stop = () => {
    server.closeAllConnections();
    return new Promise((ok) => server.close(ok));
  };
  const variants = [];
  let b = null;
  try {
    b = await launch();
    await b.navigate(`${url}?autoplay&seed=3`);
    await firstFrame(b);

    // --- installable: Chromium's own check ---------------------------------------------------------------
    await b.waitFor("navigator.serviceWorker.controller !== null", 30000, "the service worker to take the page");
    const { installabilityErrors } = await b.send("Page.getInstallabilityErrors");
    check(installabilityErrors.length === 0, "Chromium finds the page installable",
          JSON.stringify(installabilityErrors));
    const manifest = await b.send("Page.getAppManifest");
    check(manifest.errors.length === 0 && /"display": "fullscreen"/.test(manifest.data),
          "its manifest has no errors and asks for the full screen", JSON.stringify(manifest.errors));

    await b.waitFor("Module.ccall('towsmash_pref_int', 'number', ['string', 'number'], ['coin', -1]) >= 303",
                    60000, "autoplay to earn coins");
    await b.navigate(url);
    await firstFrame(b);
    check(await b.evaluate("Module.persistPrefs()"), "the coins are saved");
    const coins = await coinsIn(b);

    // --- a new build takes over at the next launch, with all of its files --------------------------------
    const a = filesOf(site);
    const siteB = variant(site, "B");
    variants.push(siteB);
    const filesB = filesOf(siteB);
    server.serveFolder(siteB);
    // A reload keeps the window, and the build: the page and the game are A's, and the browser fetches
    // B's worker meanwhile.
    await b.reload();
    await firstFrame(b);
    check((await b.evaluate("window.towsmashBuildMark === undefined")) &&
            sameFiles(await servedHashes(b, Object.keys(a)), a),
          "a start that finds a new build on the server still runs all of the old one");
    await b.evaluate("window.towsmashSameRun = true");
    // (The browser may take its time to look, and longer on a busy machine.)
    await b.waitFor("navigator.serviceWorker.getRegistration().then((r) => !!r.waiting)", 150000,
                    "the new build's service worker to be ready");
    const frame = (await dumpOf(b)).frame;
    await waitForDump(b, `d.frame > ${frame}`, 5000, "the game to go on");
    check(await b.evaluate("window.towsmashSameRun === true && window.towsmashBuildMark === undefined"),
          "the new build waits while the old one plays on: no reload, no change under the running game");
    // The next launch: the game's last window closed, a new one opened.
    b = await relaunch(b, true);
    await b.navigate(url);
    await firstFrame(b);
    const servedB = await servedHashes(b, Object.keys(filesB));
    check((await b.evaluate("window.towsmashBuildMark")) === "B" && sameFiles(servedB, filesB),
          "the next launch runs the new build, every one of its files",
          `build ${await b.evaluate("String(window.towsmashBuildMark)")}, files not B's: ` +
            Object.keys(filesB).filter((n) => servedB[n] !== filesB[n]).join(" "));
    check((await coinsIn(b)) === coins, "and keeps the coins", `${await coinsIn(b)} of ${coins}`);

    // --- a server halfway through an update is never taken up ------------------------------------------
    const siteC = variant(siteB, "C");
    variants.push(siteC);
    // C's worker and page, but B's WebAssembly: the new worker must refuse it.
    copyFileSync(join(siteB, "towsmash.wasm"), join(siteC, "towsmash.wasm"));
    server.serveFolder(siteC);
    await b.evaluate("navigator.serviceWorker.getRegistration().then((r) => r.update()).catch(() => null)");
    await b.waitFor("navigator.serviceWorker.getRegistration().then((r) => !r.installing)", 150000,
                    "the new worker's install to end");
    check(await b.evaluate("navigator.serviceWorker.getRegistration().then((r) => !r.waiting)"),
          "a new build whose files do not all match it is not taken up");
    b = await relaunch(b, false);
    await b.navigate(url);
    await firstFrame(b);
    check((await b.evaluate("window.towsmashBuildMark")) === "B" &&
            sameFiles(await servedHashes(b, Object.keys(filesB)), filesB),
          "the game goes on starting with all of the build it has");

    // --- offline: the server stopped, the game starts from the service worker with the saved coins ------
    await stop();
    await b.reload();
    const shown = await firstFrame(b);
    check((await coinsIn(b)) === coins && (await b.evaluate("window.towsmashBuildMark")) === "B",
          "with the server stopped a reload starts the game, all of it, with the saved coins",
          `${await coinsIn(b)} of ${coins}, build ${await b.evaluate("String(window.towsmashBuildMark)")}, ` +
            `first frame after ${Math.round(shown)} ms`);
  } finally {
    if (b) await b.dispose();
    await stop();
    for (const v of variants) rmSync(v, { recursive: true, force: true });
  }
}
