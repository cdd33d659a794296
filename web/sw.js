// The game's service worker: keeps every file of one build, so the game starts without the network
// after the first visit. tools/web/stamp.mjs writes the build's files and their SHA-256 below; the
// build's version is made from them, so every new build is a new worker.
//
// All the files of a build live in one cache named after its version, and a worker answers only from
// its own: a page gets every file from one build, never an old towsmash.wasm beside a new towsmash.js.
// A new build's worker fetches its files while the old one keeps serving; each file must have the
// hash its build gave it, or the new worker is dropped and the old one stays. It takes over at the
// next launch: once no window of the game is left open, the browser lets it in before the next one
// opens. A reload keeps the window, and the build; a running game never changes builds.

const BUILD = "@BUILD@";
const FILES = "@FILES@";
const CACHE = "towsmash-" + BUILD;
const SCOPE = new URL("./", self.location).pathname;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");
}

async function keep(cache, name) {
  // Revalidated with the server, never taken from the HTTP cache unseen.
  const response = await fetch(name, { cache: "no-cache" });
  if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
  const bytes = await response.arrayBuffer();
  const hash = hex(await crypto.subtle.digest("SHA-256", bytes));
  if (hash !== FILES[name]) throw new Error(`${name} on the server is not the file of build ${BUILD}`);
  await cache.put(name, new Response(bytes, { headers: response.headers }));
}

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      try {
        await Promise.all(Object.keys(FILES).map((name) => keep(cache, name)));
      } catch (e) {
        await caches.delete(CACHE);
        throw e;
      }
    })()
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys())
        if (name.startsWith("towsmash-") && name !== CACHE) await caches.delete(name);
      // On the first visit the page that installed the worker is taken at once (a new build comes in
      // only when no page is open, so there is nothing else to take).
      await self.clients.claim();
    })()
  );
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin || !url.pathname.startsWith(SCOPE)) return;
  let name = url.pathname.slice(SCOPE.length);
  if (name === "" && request.mode === "navigate") name = "index.html";
  if (!Object.hasOwn(FILES, name)) return;
  event.respondWith(
    (async () => {
      const cache = await caches.open(CACHE);
      // Whatever the address asks of the page (index.html?autoplay), it is the one page.
      const kept = await cache.match(name);
      return kept || fetch(request);
    })()
  );
});
