// Drives Debian's chromium, headless, over the DevTools protocol on a pipe (--remote-debugging-pipe):
// no browser download, no npm package, nothing but node and the browser on PATH.

import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { inflateSync } from "node:zlib";

/// The chromium on PATH, or null.
export function findChromium() {
  for (const name of ["chromium", "chromium-browser"]) {
    const r = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" });
    if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
  }
  return null;
}

export class Chromium {
  /// Starts the browser with a fresh profile in `profile` (made when not given) and attaches to its
  /// first page. `log(text)` gets every console message and uncaught error of the page.
  static async launch({ executable, profile, log = () => {}, extraArgs = [] }) {
    const ownProfile = !profile;
    profile ??= mkdtempSync(join(tmpdir(), "towsmash-chromium-"));
    const args = [
      "--headless",
      "--disable-gpu",
      "--enable-unsafe-swiftshader", // WebGL on the CPU: there is no GPU in CI
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-extensions",
      "--disable-dev-shm-usage", // containers often have a tiny /dev/shm
      "--remote-debugging-pipe",
      `--user-data-dir=${profile}`,
    ];
    // Chromium refuses to run as root inside its sandbox.
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
    args.push(...extraArgs, "about:blank");
    const child = spawn(executable, args, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    const browser = new Chromium(child, profile, ownProfile, log);
    await browser.attach();
    return browser;
  }

  constructor(child, profile, ownProfile, log) {
    this.child = child;
    this.profile = profile;
    this.ownProfile = ownProfile;
    this.log = log;
    // Shared with the browser's other tabs (see openTab), so the ids of all their commands differ.
    this.ids = { next: 1 };
    this.pending = new Map();
    this.listeners = [];
    this.stderr = "";
    this.exited = new Promise((ok) => child.once("exit", ok));
    child.stderr.on("data", (d) => {
      this.stderr = (this.stderr + d).slice(-4000);
    });
    let buffer = Buffer.alloc(0);
    child.stdio[4].on("data", (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      let end;
      while ((end = buffer.indexOf(0)) >= 0) {
        const message = JSON.parse(buffer.subarray(0, end).toString("utf8"));
        buffer = buffer.subarray(end + 1);
        this.dispatch(message);
      }
    });
    this.exited.then(() => {
      for (const { fail } of this.pending.values()) fail(new Error(`chromium exited: ${this.stderr}`));
      this.pending.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      if (message.error) waiting.fail(new Error(`${waiting.method}: ${message.error.message}`));
      else waiting.ok(message.result);
      return;
    }
    if (message.method === "Runtime.consoleAPICalled") {
      const text = message.params.args
        .map((a) => (a.value !== undefined ? a.value : a.description))
        .join(" ");
      this.log(`console.${message.params.type}: ${text}`);
    } else if (message.method === "Runtime.exceptionThrown") {
      const d = message.params.exceptionDetails;
      this.log(`uncaught: ${d.exception ? d.exception.description : d.text}`);
    }
    for (const l of this.listeners) l(message);
  }

  /// Sends one protocol command (to the page unless `session` is null) and resolves to its result.
  send(method, params = {}, session = this.session) {
    const id = this.ids.next++;
    const message = { id, method, params };
    if (session) message.sessionId = session;
    return new Promise((ok, fail) => {
      this.pending.set(id, { ok, fail, method });
      this.child.stdio[3].write(JSON.stringify(message) + "\0");
    });
  }

  /// Resolves with the first event `method` of the page for which `test(params)` holds.
  waitForEvent(method, test = () => true) {
    return new Promise((ok) => {
      const l = (m) => {
        if (m.method === method && m.sessionId === this.session && test(m.params)) {
          this.listeners.splice(this.listeners.indexOf(l), 1);
          ok(m.params);
        }
      };
      this.listeners.push(l);
    });
  }

  async attach() {
    const { targetInfos } = await this.send("Target.getTargets", {}, null);
    const page = targetInfos.find((t) => t.type === "page");
    if (!page) throw new Error("chromium opened no page");
    await this.attachTo(page.targetId);
  }

  async attachTo(targetId) {
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true }, null);
    this.session = sessionId;
    this.targetId = targetId;
    await this.send("Page.enable");
    await this.send("Runtime.enable");
  }

  /// Another tab (window) of the same browser and profile: an object with all of this one's page
  /// methods (navigate, evaluate, tap, screenshot...) that act on the new tab.
  async openTab() {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" }, null);
    const tab = Object.create(this);
    await tab.attachTo(targetId);
    return tab;
  }

  /// Closes a tab made by openTab (the page is unloaded, as when the player closes it).
  async closeTab() {
    await this.send("Target.closeTarget", { targetId: this.targetId }, null);
  }

  /// A phone-like screen: `width` x `height` CSS pixels at `dpr` device pixels per CSS pixel, touch input.
  async emulatePhone(width, height, dpr = 1) {
    await this.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: dpr, mobile: true });
    await this.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  }

  async navigate(url) {
    const loaded = this.waitForEvent("Page.loadEventFired");
    await this.send("Page.navigate", { url });
    await loaded;
  }

  async reload() {
    const loaded = this.waitForEvent("Page.loadEventFired");
    await this.send("Page.reload", { ignoreCache: false });
    await loaded;
  }

  /// The value of a JavaScript expression in the page (awaited when it is a promise).
  async evaluate(expression) {
    const r = await this.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) {
      const d = r.exceptionDetails;
      throw new Error(`${expression}: ${d.exception ? d.exception.description : d.text}`);
    }
    return r.result.value;
  }

  /// Polls `expression` every 50 ms until it is truthy; its value, or an error after `timeoutMs`.
  async waitFor(expression, timeoutMs, what = expression) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const v = await this.evaluate(expression);
      if (v) return v;
      if (Date.now() > end) throw new Error(`timed out after ${timeoutMs / 1000} s waiting for ${what}`);
      await new Promise((ok) => setTimeout(ok, 50));
    }
  }

  /// A finger down and up at (x, y) CSS pixels, as a phone's touch screen reports it.
  async tap(x, y) {
    await this.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y, id: 1 }] });
    await new Promise((ok) => setTimeout(ok, 80));
    await this.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  }

  /// The page as it is on the screen: { width, height, png, pixel(x, y) -> [r, g, b, a] }.
  async screenshot() {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" });
    const png = Buffer.from(data, "base64");
    return { png, ...decodePng(png) };
  }

  /// Closes the browser the way a player would, so it writes its storage to disk; keeps the profile.
  async close() {
    try {
      await this.send("Browser.close", {}, null);
    } catch {}
    const timer = setTimeout(() => this.child.kill("SIGKILL"), 10000);
    await this.exited;
    clearTimeout(timer);
  }

  /// Closes the browser and removes the profile it made itself.
  async dispose() {
    if (this.child.exitCode === null && this.child.signalCode === null) await this.close();
    if (this.ownProfile) rmSync(this.profile, { recursive: true, force: true });
  }
}

/// Decodes an 8-bit RGB or RGBA PNG (what Chromium's screenshots are).
export function decodePng(png) {
  let pos = 8;
  let width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < png.length) {
    const length = png.readUInt32BE(pos);
    const type = png.toString("latin1", pos + 4, pos + 8);
    const body = png.subarray(pos + 8, pos + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8], colour = body[9], interlace = body[12];
      if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0)
        throw new Error(`unexpected PNG: depth ${depth}, colour type ${colour}, interlace ${interlace}`);
      channels = colour === 6 ? 4 : 3;
    } else if (type === "IDAT") idat.push(body);
    pos += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const prev = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let p;
      switch (filter) {
        case 0: p = 0; break;
        case 1: p = a; break;
        case 2: p = b; break;
        case 3: p = (a + b) >> 1; break;
        case 4: {
          const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
          p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: throw new Error(`bad PNG filter ${filter}`);
      }
      out[i] = (line[i] + p) & 0xff;
    }
  }
  const pixel = (x, y) => {
    const i = (Math.floor(y) * width + Math.floor(x)) * channels;
    return [pixels[i], pixels[i + 1], pixels[i + 2], channels === 4 ? pixels[i + 3] : 255];
  };
  return { width, height, pixel };
}
