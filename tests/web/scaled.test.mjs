// The world drawn below the canvas's resolution (as a slow phone gets it) still
// shows the road: a day level in Chromium's software WebGL, the world forced to a
// scale through the test build's hook, against the same view at full resolution.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { startServer, launchBrowser, localContext, phone, root, testPageDir } from './support.mjs';
import { decodePng, share } from './png.mjs';
import * as P from './page.mjs';

const worldScale = (page, k) =>
  page.evaluate((s) => Module.ccall('busgame_test_world_scale', 'number', ['number'], [s]), k);

// Asphalt: a dark, even grey. Beside the bus, below the lane line and the minimap
// and clear of the pedals, on a phone's layout at every size tried here.
const asphalt = ([r, g, b]) => r > 30 && r < 110 && Math.abs(r - g) < 12 && Math.abs(g - b) < 14;
const besideBus = { left: [0.3, 0.66, 0.43, 0.74], right: [0.57, 0.66, 0.7, 0.74] };

describe('the world at a lower resolution', () => {
  let server, browser, page;

  before(async () => {
    server = await startServer(testPageDir);
    browser = await launchBrowser();
    const context = await localContext(browser, server);
    page = await context.newPage();
    await P.loaded(page, server.url);
    await P.intoDayLevel1(page);
  });
  after(async () => {
    await browser?.close();
    server?.stop();
  });

  // The road's share of each patch beside the bus, with the world drawn at `scale`
  // on a canvas of `viewport` CSS pixels; and how wide the world was drawn.
  async function road(scale, viewport = phone.viewport, name = `scaled-${scale}`) {
    await page.setViewportSize(viewport);
    await worldScale(page, scale);
    await page.waitForTimeout(500);
    const img = decodePng(await page.screenshot({ path: path.join(root, `build/web/${name}.png`) }));
    return { left: share(img, besideBus.left, asphalt), right: share(img, besideBus.right, asphalt),
             width: await worldScale(page, -1), canvas: img.width };
  }

  test('the road beside the bus is drawn at every world scale and canvas size', async () => {
    const full = await road(1);
    assert.equal(full.width, full.canvas, 'the reference is drawn at full resolution');
    assert.ok(full.left > 0.8 && full.right > 0.8, `road beside the bus at full resolution: ${JSON.stringify(full)}`);
    // Half and two thirds of the phone's canvas, and a smaller canvas at full
    // resolution: the ground once came through the road at these sizes.
    const cases = [
      { scale: 0.5 },
      { scale: 0.65 },
      { scale: 1, viewport: { width: 422, height: 195 } },
      { scale: 0.5, viewport: { width: 460, height: 212 } },
    ];
    for (const c of cases) {
      const viewport = c.viewport || phone.viewport;
      const got = await road(c.scale, viewport, `scaled-${c.scale}-${viewport.width}`);
      const what = `scale ${c.scale} at ${viewport.width}x${viewport.height}: ${JSON.stringify(got)}`;
      assert.equal(got.width, Math.round(got.canvas * c.scale), `the world's width, ${what}`);
      for (const side of ['left', 'right'])
        assert.ok(got[side] > full[side] - 0.15, `road ${side} of the bus as at full resolution, ${what}`);
    }
    await page.setViewportSize(phone.viewport);
    await worldScale(page, 0);
  });
});
