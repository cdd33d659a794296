// The browser build's frame as a phone runs it: headless Chromium emulating a 390 x 844 phone at 3
// device pixels per CSS pixel (a 1170 x 2532 screen), the game playing itself, every display refresh
// timed for 60 s. Also the first menu frame, from a fresh profile, several times. Fails (exit 1) when
// the p95 frame interval is above 17.5 ms or the slowest first menu frame above 600 ms.
//
//   taskset -c 0-2 node bench/web/PhoneFrame.mjs build-web [--seconds 60] [--size 390x844] [--dpr 3]
//       [--starts 5] [--query a=b&c] [--shot FILE.png]
//
// The figures are read by hand into docs/performance.md; this is not a test of the suite.

import { writeFileSync } from "node:fs";
import { serve } from "../../tools/web/serve.mjs";
import { Chromium, findChromium } from "../../tests/web/Chromium.mjs";

const args = process.argv.slice(2);
const option = (name, def) => (args.includes(name) ? args[args.indexOf(name) + 1] : def);
const site = args[0];
if (!site || site.startsWith("--")) {
  console.error("usage: node bench/web/PhoneFrame.mjs SITE [--seconds 60] [--size 390x844] [--dpr 3] " +
                "[--starts 5] [--query Q] [--shot FILE.png]");
  process.exit(2);
}
const seconds = Number(option("--seconds", "60"));
const [width, height] = option("--size", "390x844").split("x").map(Number);
const dpr = Number(option("--dpr", "3"));
const starts = Number(option("--starts", "5"));
const extra = option("--query", "");
const shotFile = option("--shot", null);
const executable = findChromium();
if (!executable) {
  console.error("PhoneFrame: no chromium on PATH (tools/install-deps.sh installs Debian's)");
  process.exit(1);
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const server = await serve(site, 0);
const base = `http://127.0.0.1:${server.address().port}/index.html`;
const launch = async () => {
  const b = await Chromium.launch({ executable });
  await b.emulatePhone(width, height, dpr);
  return b;
};

let failed = false;
try {
  // --- first menu frame: each start in a fresh profile, so nothing is cached -------------------------
  const firsts = [];
  for (let i = 0; i < starts; i++) {
    const b = await launch();
    try {
      await b.navigate(base + (extra ? `?${extra}` : ""));
      firsts.push(await b.waitFor("window.towsmashFirstFrame", 30000, "the first frame"));
    } finally {
      await b.dispose();
    }
  }
  firsts.sort((a, b) => a - b);
  console.log(`first menu frame: ${firsts.map((t) => Math.round(t)).join(", ")} ms after the page was ` +
              `asked for (median ${Math.round(percentile(firsts, 50))}, slowest ${Math.round(firsts.at(-1))})`);
  if (firsts.at(-1) > 600) failed = true;

  // --- 60 s of autoplay, every display refresh timed ----------------------------------------------------
  const b = await launch();
  try {
    await b.navigate(`${base}?autoplay&seed=3${extra ? `&${extra}` : ""}`);
    await b.waitFor("window.towsmashFirstFrame", 30000, "the first frame");
    // The first seconds load the arena and make its images; the count starts after them.
    await new Promise((ok) => setTimeout(ok, 3000));
    const canvas = await b.evaluate("[Module.canvas.width, Module.canvas.height]");
    await b.evaluate(
      "window.benchTimes = []; (function tick(t) { window.benchTimes.push(t); " +
        "requestAnimationFrame(tick); })(performance.now()); true"
    );
    await new Promise((ok) => setTimeout(ok, seconds * 1000));
    const times = await b.evaluate("window.benchTimes");
    if (shotFile) writeFileSync(shotFile, (await b.screenshot()).png);
    const scene = await b.evaluate(
      "Module.ccall('towsmash_dump', 'boolean', ['string'], ['/tmp/b.json']) && " +
        "JSON.parse(Module.FS.readFile('/tmp/b.json', { encoding: 'utf8' })).scene.name"
    );
    const intervals = [];
    for (let i = 1; i < times.length; i++) intervals.push(times[i] - times[i - 1]);
    intervals.sort((a, c) => a - c);
    const span = (times.at(-1) - times[0]) / 1000;
    const fmt = (v) => v.toFixed(1);
    const p95 = percentile(intervals, 95);
    console.log(`screen ${width}x${height} CSS px at ${dpr}x, canvas ${canvas[0]}x${canvas[1]}, scene ${scene}`);
    console.log(`${intervals.length} frames in ${span.toFixed(1)} s: ${(intervals.length / span).toFixed(1)} fps; ` +
                `frame interval p50 ${fmt(percentile(intervals, 50))} ms, p95 ${fmt(p95)} ms, ` +
                `p99 ${fmt(percentile(intervals, 99))} ms, max ${fmt(intervals.at(-1))} ms`);
    if (p95 > 17.5) failed = true;
  } finally {
    await b.dispose();
  }
} finally {
  server.close();
}
console.log(failed ? "PhoneFrame: over the limits (p95 <= 17.5 ms, first menu frame <= 600 ms)" : "PhoneFrame: within the limits");
process.exit(failed ? 1 : 0);
