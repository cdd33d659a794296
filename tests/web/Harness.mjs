// What the browser tests share: the checks they report, and the game's calls for tests in the page
// (src/app/WebMain.cpp).

let failures = 0;

/// Reports one check; a failed one makes the run fail at the end.
export function check(ok, what, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? ` (${detail})` : ""}`);
  if (!ok) failures++;
}

export const failed = () => failures;

export const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

/// A preference of the running game as an int (-1 when it is not set).
export const prefIn = (b, key) =>
  b.evaluate(`Module.ccall('towsmash_pref_int', 'number', ['string', 'number'], [${JSON.stringify(key)}, -1])`);
export const coinsIn = (b) => prefIn(b, "coin");

const dumpExpression =
  "Module.ccall('towsmash_dump', 'boolean', ['string'], ['/tmp/dump.json']) && " +
  "JSON.parse(Module.FS.readFile('/tmp/dump.json', { encoding: 'utf8' }))";

/// The game's state dump (docs/dump-format.md).
export const dumpOf = (b) => b.evaluate(dumpExpression);

/// Waits for the game's first drawn frame; its time after the page was asked for, in ms.
export const firstFrame = (b) => b.waitFor("window.towsmashFirstFrame", 30000, "the first frame");

/// Waits until the game runs the scene `name`.
export const waitForScene = (b, name, ms, what = `the scene ${name}`) =>
  b.waitFor(`(() => { const d = ${dumpExpression}; return d && d.scene.name === ${JSON.stringify(name)}; })()`, ms, what);

/// Waits until the game's state dump passes `test`, an expression over `d`.
export const waitForDump = (b, test, ms, what) =>
  b.waitFor(`(() => { const d = ${dumpExpression}; return !!d && (${test}); })()`, ms, what);

/// The text the page shows in its notice box.
export const noticeIn = (b) => b.evaluate("document.getElementById('notice').textContent");
