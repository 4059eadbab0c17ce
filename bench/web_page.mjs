// The page as a player's phone loads it from 127.0.0.1: bytes transferred (wasm,
// data, js, html), what they come to gzipped and brotli-compressed as a host sends
// the published folder's copies, and the time from navigation to the first drawn
// frame, in headless Chromium. Budgets: under 8 MB (1 MB gzipped) and under 2 s.
// Prints the figures; run by `scripts/web bench` on the published folder.
import path from 'node:path';
import fs from 'node:fs';
import zlib from 'node:zlib';
import { startServer, launchBrowser, phone } from '../tests/web/support.mjs';

const dir = path.resolve(process.argv[2] || 'build/web/page');
const runs = Number(process.env.BUSGAME_BENCH_RUNS || 5);
const MB = 1024 * 1024;

const server = await startServer(dir);
const browser = await launchBrowser();
const firstFrames = [];
let transfer = null;
try {
  for (let i = 0; i < runs; i++) {
    // A fresh context: nothing cached, no saved progress.
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => window.busgameFirstFrameMs !== undefined, null, { timeout: 30000 });
    firstFrames.push(await page.evaluate(() => window.busgameFirstFrameMs));
    if (!transfer) {
      transfer = await page.evaluate(() => {
        const by = {};
        const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
        for (const e of entries) {
          const name = new URL(e.name).pathname.split('/').pop() || 'index.html';
          by[name] = (by[name] || 0) + e.transferSize;
        }
        return by;
      });
    }
    await context.close();
  }
} finally {
  await browser.close();
  server.stop();
}

const total = Object.values(transfer).reduce((a, b) => a + b, 0);
firstFrames.sort((a, b) => a - b);
const median = firstFrames[Math.floor(firstFrames.length / 2)];
// The published folder's own copies where it has them (scripts/web dist).
const packed = (f, ext, pack) => {
  const copy = path.join(dir, f + ext);
  return fs.existsSync(copy) ? fs.statSync(copy).size : pack(fs.readFileSync(path.join(dir, f))).length;
};
const gz = (f) => packed(f, '.gz', (b) => zlib.gzipSync(b, { level: 9 }));
const br = (f) => packed(f, '.br', (b) => zlib.brotliCompressSync(b));
const served = Object.keys(transfer).filter((name) => fs.existsSync(path.join(dir, name)));
const gzTotal = served.reduce((a, f) => a + gz(f), 0), brTotal = served.reduce((a, f) => a + br(f), 0);

console.log('web page, headless Chromium on 127.0.0.1, a phone held sideways (844x390 at 3x)');
for (const [name, bytes] of Object.entries(transfer).sort((a, b) => b[1] - a[1]))
  console.log(`  ${name.padEnd(32)} ${(bytes / 1024).toFixed(1).padStart(8)} KB transferred` +
              (fs.existsSync(path.join(dir, name)) ? `  (${(gz(name) / 1024).toFixed(1)} KB gzipped, ` +
                                                     `${(br(name) / 1024).toFixed(1)} KB brotli)` : ''));
console.log(`  transferred    ${(total / MB).toFixed(2)} MB  (budget 8 MB: ${total < 8 * MB ? 'within' : 'OVER'})`);
console.log(`  gzipped        ${(gzTotal / MB).toFixed(2)} MB  (budget 1 MB: ${gzTotal < MB ? 'within' : 'OVER'}); ` +
            `brotli ${(brTotal / MB).toFixed(2)} MB`);
console.log(`  first frame    ${median.toFixed(0)} ms after navigation, median of ${runs}` +
            ` (${firstFrames.map((t) => t.toFixed(0)).join(', ')})  (budget 2000 ms: ${median < 2000 ? 'within' : 'OVER'})`);
