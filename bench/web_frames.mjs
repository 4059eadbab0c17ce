// Frames a second of the page in headless Chromium (software WebGL) on a phone held
// sideways (844x390 CSS pixels at a pixel ratio of 3), in a day level with the gas
// held: the world at the canvas's full resolution, then with its resolution
// following the frame time as players get it; and the main thread's time per
// frame there (the game's tick, building the frame view, the renderer's GL calls;
// budget 4 ms, a phone's CPU being about 3 times slower than this machine's).
// Prints the figures; run by `scripts/web bench` on the test build of the page
// (its hooks fix the scale and read the times).
import path from 'node:path';
import { startServer, launchBrowser, localContext } from '../tests/web/support.mjs';
import * as P from '../tests/web/page.mjs';

const dir = path.resolve(process.argv[2] || 'build/web/test-page');
const seconds = Number(process.env.BUSGAME_BENCH_SECONDS || 5);

// Main-thread ms per frame since the last call: {frames, game, view, draw}.
const frameCost = async (page) =>
  JSON.parse(await page.evaluate(() => Module.ccall('busgame_test_frame_cost', 'string', [], [])));
const worldScale = (page, k) =>
  page.evaluate((s) => Module.ccall('busgame_test_world_scale', 'number', ['number'], [s]), k);

// Animation frames (one game frame each) over `ms`, with the world's width sampled.
async function measure(page, ms) {
  const widths = [];
  const counting = page.evaluate((t) => new Promise((resolve) => {
    const start = performance.now();
    let frames = 0;
    const step = (now) => {
      if (now - start >= t) return resolve({ frames, ms: now - start });
      frames++;
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  }), ms);
  await frameCost(page);  // from here on
  const until = Date.now() + ms;
  while (Date.now() < until) {
    widths.push(await worldScale(page, -1));
    await page.waitForTimeout(200);
  }
  const { frames, ms: took } = await counting;
  const cost = await frameCost(page);
  widths.sort((a, b) => a - b);
  return { fps: (frames * 1000) / took, minWidth: widths[0], medianWidth: widths[Math.floor(widths.length / 2)], cost };
}

const server = await startServer(dir);
const browser = await launchBrowser();
let full, dynamic, canvas;
try {
  const context = await localContext(browser, server);
  const page = await context.newPage();
  await P.loaded(page, server.url);
  await P.intoDayLevel1(page);
  const gas = P.centre((await P.controls(page)).find((c) => c.path.endsWith('/Gas')));
  const cdp = await context.newCDPSession(page);
  await P.touches(cdp, 'touchStart', [{ ...gas, id: 1 }]);
  canvas = await page.evaluate(() => document.getElementById('canvas').width);

  await worldScale(page, 1);
  await page.waitForTimeout(1000);
  full = await measure(page, seconds * 1000);
  await worldScale(page, 0);
  await page.waitForTimeout(3000);  // time to settle on a scale
  dynamic = await measure(page, seconds * 1000);
  await P.touches(cdp, 'touchEnd', []);
} finally {
  await browser.close();
  server.stop();
}

console.log(`web page frames, headless Chromium's software WebGL, 844x390 at 3x (canvas ${canvas} px wide), driving a day level`);
console.log(`  world at full resolution   ${full.fps.toFixed(1).padStart(5)} frames/s`);
console.log(`  dynamic resolution         ${dynamic.fps.toFixed(1).padStart(5)} frames/s  (world ${dynamic.medianWidth} px wide, ` +
            `${(dynamic.medianWidth / canvas).toFixed(2)} of the canvas; narrowest ${dynamic.minWidth})`);
const c = dynamic.cost, main = c.game + c.view + c.draw;
console.log(`  main thread per frame      ${main.toFixed(2).padStart(5)} ms  (game ${c.game.toFixed(2)}, frame view ${c.view.toFixed(2)}, ` +
            `GL calls ${c.draw.toFixed(2)}; over ${c.frames} frames; budget 4 ms: ${main < 4 ? 'within' : 'OVER'})`);
