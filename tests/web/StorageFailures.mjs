// The page when the browser's storage fails it: a copy into IndexedDB that is aborted, a storage that
// is full, and a browser without IndexedDB at all. Saving must say so once, go on with the game, and
// resume with the next change once the storage takes it again; nothing saved may be lost.

import { check, coinsIn, firstFrame, noticeIn, sleep } from "./Harness.mjs";

const saveFailed = /could not save the progress to the browser's storage/;
const savedAgain = /progress is saved to the browser's storage again/;

/// Every text the page has shown in its notice box since `recordNotices`, in order (a save that fails
/// and the next that works can both fall between two looks at the page).
const recordNotices = (b) =>
  b.evaluate("(() => { const show = Module.notice; window.noticesShown = []; " +
             "Module.notice = (key, text) => { show(key, text); window.noticesShown.push(noticeBox()); }; " +
             "const noticeBox = () => document.getElementById('notice').textContent; return true; })()");
const noticesShown = (b) => b.evaluate("window.noticesShown.filter((t) => t)");

/// Waits for the next coin the game earns by itself (a committed write, so a copy follows it).
async function nextCoins(b, what) {
  const c = await coinsIn(b);
  await b.waitFor(`Module.ccall('towsmash_pref_int', 'number', ['string', 'number'], ['coin', -1]) > ${c}`,
                  60000, what);
  // The copy into IndexedDB follows the frame of the write.
  await sleep(300);
}

/// `launch(profile?)` starts a browser emulating a phone; `origin` serves the site; `pageLog` collects
/// the console of every page.
export async function storageFailures({ launch, origin, pageLog }) {
  const url = `${origin}/index.html`;
  let b = null;
  try {
    // --- an aborted copy, then a full storage; saving comes back each time --------------------------
    // The quota holds only once set before the page first opens its storage.
    b = await launch();
    await b.navigate(`${origin}/no-page-here`);
    // Room for the game's copies, not for the big file below. (Chromium counts what it stores
    // compressed: the game's copies take some hundred bytes each.)
    await b.send("Storage.overrideQuotaForOrigin", { origin, quotaSize: 500000 });
    pageLog.length = 0;
    await b.navigate(`${url}?autoplay&seed=3`);
    await firstFrame(b);
    await nextCoins(b, "autoplay to earn coins");
    check(await b.evaluate("Module.persistPrefs()"), "the preferences are saved to IndexedDB");
    await recordNotices(b);

    // The next copy's transaction is aborted, as a browser does when it gives up on one.
    await b.evaluate(
      "(() => { const put = IDBObjectStore.prototype.put; IDBObjectStore.prototype.put = function (...a) { " +
        "IDBObjectStore.prototype.put = put; const r = put.apply(this, a); this.transaction.abort(); return r; }; " +
        "return true; })()"
    );
    await nextCoins(b, "the next coins after the aborted copy");
    check(pageLog.filter((t) => saveFailed.test(t)).length === 1, "an aborted copy is reported in the console",
          pageLog.filter((t) => saveFailed.test(t)).join(" | ") || "no message");
    const aborted = (await noticesShown(b)).join(" | ");
    check(/^Progress could not be saved: .*aborted/.test(aborted), "and on the page", aborted);
    await nextCoins(b, "the coins after that");
    check(pageLog.some((t) => savedAgain.test(t)) && (await noticeIn(b)) === "",
          "the next change is saved again, and the page says so");

    // A file the size of a damaged database set aside fills the storage: saving fails at commit.
    pageLog.length = 0;
    await b.evaluate("Module.FS.writeFile('/prefs/prefs.sqlite3.damaged-20250101T000000Z', " +
                     "new Uint8Array(20000000).map((_, i) => (i * 7) % 251)); true");
    await nextCoins(b, "coins while the storage is full");
    await nextCoins(b, "more coins while the storage is full");
    check(await b.evaluate("Module.persistPrefs().then((ok) => !ok)"), "a copy into a full storage fails");
    const said = pageLog.filter((t) => saveFailed.test(t));
    check(said.length === 1 && /storage for this page is full/.test(said[0]),
          "a full storage is reported once, however many saves fail", said.join(" | ") || "no message");
    const full = (await noticesShown(b)).at(-1);
    check(/storage for this page is full/.test(full) && /storage for this page is full/.test(await noticeIn(b)),
          "and on the page, while saving fails", full);

    // Space is back: the next write saves everything the game has, the latest coins among them.
    await b.evaluate("Module.FS.unlink('/prefs/prefs.sqlite3.damaged-20250101T000000Z'); true");
    await nextCoins(b, "coins once there is room again");
    check(pageLog.some((t) => savedAgain.test(t)) && (await noticeIn(b)) === "",
          "with room again the next change is saved, and the notice goes", pageLog.filter((t) => /Tow Smash/.test(t)).join(" | "));
    // In the menu the coins stand still; what the page saved there is what a reload finds.
    await b.navigate(url);
    await firstFrame(b);
    const coins = await coinsIn(b);
    check(await b.evaluate("Module.persistPrefs()"), "saving works in the reloaded page");
    await b.reload();
    await firstFrame(b);
    check((await coinsIn(b)) === coins, "the coins earned through the failures are kept", `${await coinsIn(b)} of ${coins}`);
    await b.dispose();
    b = null;

    // --- no IndexedDB at all: the game still starts, with defaults, and says progress is not kept ----
    b = await launch();
    await b.send("Page.addScriptToEvaluateOnNewDocument", {
      source: "Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });",
    });
    pageLog.length = 0;
    await b.navigate(url);
    await firstFrame(b);
    check((await coinsIn(b)) === 300, "without IndexedDB the game starts with the defaults", `${await coinsIn(b)} coins`);
    const warned = await noticeIn(b);
    check(/progress is lost when the page closes/.test(warned), "and says on the page that progress is not kept", warned);
    check(pageLog.some((t) => /no IndexedDB/.test(t)), "and in the console");
  } finally {
    if (b) await b.dispose();
  }
}
