// Writes the service worker of one build of the page: the template (web/sw.js) with the build's files
// and their SHA-256, and the build's version made from them and from the template.
//
//   node tools/web/stamp.mjs TEMPLATE SITE FILE...    writes SITE/sw.js; FILEs are relative to SITE

import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [template, site, ...names] = process.argv.slice(2);
if (!template || !site || !names.length) {
  console.error("usage: node tools/web/stamp.mjs TEMPLATE SITE FILE...");
  process.exit(2);
}
const files = {};
for (const name of [...names].sort()) {
  try {
    files[name] = createHash("sha256").update(readFileSync(join(site, name))).digest("hex");
  } catch (e) {
    console.error(`stamp: cannot read ${join(site, name)}: ${e.message}`);
    process.exit(1);
  }
}
const text = readFileSync(template, "utf8");
// The worker's own code is part of the build: a change to it alone is a new build too.
const build = createHash("sha256")
  .update(Object.entries(files).map(([n, h]) => `${h}  ${n}\n`).join(""))
  .update(text)
  .digest("hex")
  .slice(0, 16);
if (!text.includes('"@BUILD@"') || !text.includes('"@FILES@"')) {
  console.error(`stamp: ${template} has no "@BUILD@" and "@FILES@" to fill in`);
  process.exit(1);
}
writeFileSync(join(site, "sw.js"),
              text.replace('"@BUILD@"', () => JSON.stringify(build)).replace('"@FILES@"', () => JSON.stringify(files, null, 2)));
console.log(`stamp: build ${build}, ${names.length} files`);
