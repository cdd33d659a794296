// Serves a folder on http://127.0.0.1:PORT/ for trying the browser build on this machine (and for the
// browser test). Run as: node tools/web/serve.mjs FOLDER [PORT]   (PORT 0 picks a free one)
// Only this machine can reach it; nothing outside FOLDER is ever served.

import { createReadStream, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize, resolve, sep } from "node:path";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};

/// Starts serving `folder`; resolves to the server once it listens (its port in server.address()).
/// `server.serveFolder(other)` serves another folder from then on (a new build put in place).
export function serve(folder, port = 0) {
  let root = resolve(folder);
  const server = createServer((req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (path.endsWith("/")) path += "index.html";
    const file = normalize(join(root, path));
    let size = -1;
    let modified = 0;
    try {
      if (file.startsWith(root + sep)) {
        const st = statSync(file);
        if (st.isFile()) {
          size = st.size;
          modified = st.mtimeMs;
        }
      }
    } catch {}
    if (req.method !== "GET" && req.method !== "HEAD") {
      res.writeHead(405, { Allow: "GET, HEAD" }).end();
      return;
    }
    if (size < 0) {
      res.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
      return;
    }
    // As a static host does: a browser that has the file already asks whether it is still the same.
    const tag = `"${size.toString(16)}-${Math.floor(modified).toString(16)}"`;
    const headers = {
      "Content-Type": types[extname(file)] || "application/octet-stream",
      // A rebuilt game is picked up by the next reload.
      "Cache-Control": "no-cache",
      ETag: tag,
      "Last-Modified": new Date(modified).toUTCString(),
    };
    if (req.headers["if-none-match"] === tag) {
      res.writeHead(304, headers).end();
      return;
    }
    res.writeHead(200, { ...headers, "Content-Length": size });
    if (req.method === "HEAD") res.end();
    else createReadStream(file).pipe(res);
  });
  server.serveFolder = (other) => {
    root = resolve(other);
  };
  return new Promise((ok, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => ok(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [folder, port] = process.argv.slice(2);
  if (!folder) {
    console.error("usage: node tools/web/serve.mjs FOLDER [PORT]");
    process.exit(2);
  }
  try {
    statSync(join(folder, "index.html"));
  } catch {
    console.error(`serve: ${folder} has no index.html; build it first with tools/web.sh`);
    process.exit(1);
  }
  serve(folder, Number(port || 8080)).then(
    (server) => console.log(`Serving ${resolve(folder)} on http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`),
    (e) => {
      console.error(`serve: cannot listen on 127.0.0.1:${port || 8080} (${e.message})`);
      process.exit(1);
    }
  );
}
