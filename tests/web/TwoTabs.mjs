// Two tabs of the game in one browser: the second plays with the saved progress, saves nothing and
// says so (the console, the menu's notice), and the coins the first tab earns and saves meanwhile
// survive both.

import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { check, coinsIn, dumpOf, firstFrame, sleep } from "./Harness.mjs";

const earned = (b, more) =>
  b.waitFor(`Module.ccall('towsmash_pref_int', 'number', ['string', 'number'], ['coin', -1]) >= ${more}`, 60000,
            `autoplay to reach ${more} coins`);
const front = (b) => b.send("Target.activateTarget", { targetId: b.targetId }, null);
const noticeShown = async (b) =>
  (await dumpOf(b)).objects.find((o) => o.path === "/Canvas/SavingNotice")?.activeInHierarchy === true;

/// `launch()` starts a browser emulating a phone; `origin` serves the site; `shots` is a folder for
/// the screenshots, or null; `pageLog` collects the console of every page.
export async function twoTabs({ launch, origin, shots, pageLog }) {
  const url = `${origin}/index.html`;
  let first = null;
  try {
    first = await launch();
    await first.navigate(`${url}?autoplay&seed=3`);
    await firstFrame(first);
    await earned(first, 303);
    await first.navigate(url);
    await firstFrame(first);
    check(await first.evaluate("Module.persistPrefs()"), "the first tab saves");
    const saved = await coinsIn(first);
    check(!(await noticeShown(first)), "and says nothing about it");

    // --- a second tab: the saved progress, nothing saved, and it says so ----------------------------------
    pageLog.length = 0;
    const second = await first.openTab();
    await second.emulatePhone(390, 844, 3);
    await front(second);
    await second.navigate(url);
    await firstFrame(second);
    check((await coinsIn(second)) === saved, "a second tab plays with the saved coins", `${await coinsIn(second)} of ${saved}`);
    check(await noticeShown(second), "its menu says that progress is not saved there");
    check(pageLog.some((t) => /open in another tab or window of this browser/.test(t)), "and so does the console");
    // (After the menu's opening cover has gone.)
    await sleep(1500);
    if (shots) writeFileSync(join(shots, "phone-second-tab.png"), (await second.screenshot()).png);
    await second.navigate(`${url}?autoplay&seed=4`);
    await firstFrame(second);
    await earned(second, saved + 3);
    check((await second.evaluate("Module.persistPrefs()")) === false, "what it earns is not saved");

    // --- the first tab plays on and saves; the second's coins never reach the store -------------------
    // (Hidden, the second tab's run pauses and its coins stand still; the first earns more than it.)
    await front(first);
    const secondCoins = await coinsIn(second);
    await first.navigate(`${url}?autoplay&seed=3`);
    await firstFrame(first);
    await earned(first, secondCoins + 3);
    await first.navigate(url);
    await firstFrame(first);
    check(await first.evaluate("Module.persistPrefs()"), "the first tab still saves");
    const kept = await coinsIn(first);
    await second.closeTab();
    await first.reload();
    await firstFrame(first);
    check((await coinsIn(first)) === kept,
          "with the second tab closed the first tab's coins are the ones kept",
          `${await coinsIn(first)}, first tab ${kept}, second tab ${secondCoins}`);
    check(!(await noticeShown(first)), "and the first tab still says nothing about saving");
  } finally {
    if (first) await first.dispose();
  }
}
