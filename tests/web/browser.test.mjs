// The page in Chromium held like a phone (844x390 CSS pixels at a pixel ratio of 3,
// touch only), played through as a new player would: the splash, the first-run
// pages by taps, the menus and a level, two thumbs driving, then a reload.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { startServer, launchBrowser, localContext, phone, root, testPageDir, pageDir } from './support.mjs';
import { decodePng, share } from './png.mjs';
import * as P from './page.mjs';

const W = phone.viewport.width, H = phone.viewport.height;

function assertInside(list, where) {
  assert.ok(list.length > 0, `no controls on ${where}`);
  for (const c of list) {
    const inside = c.x >= -0.5 && c.y >= -0.5 && c.x + c.w <= W + 0.5 && c.y + c.h <= H + 0.5;
    assert.ok(inside, `${c.path} on ${where} is cut off: ${JSON.stringify(c)}`);
  }
}

describe('the page on a phone', () => {
  let server, browser, context, page, cdp;
  const log = [];

  before(async () => {
    server = await startServer(testPageDir);
    browser = await launchBrowser();
    context = await localContext(browser, server);
    page = await context.newPage();
    page.on('console', (m) => log.push(m.text()));
    page.on('pageerror', (e) => log.push('page error: ' + e.message));
    cdp = await context.newCDPSession(page);
  });
  after(async () => {
    await browser?.close();
    server?.stop();
  });

  test('the launch scene draws the splash', async () => {
    await P.loaded(page, server.url);
    assert.equal(await P.scene(page), 0);
    const yellow = ([r, g, b]) => r > 200 && g > 140 && b < 110;
    const sky = ([r, g, b]) => b > r + 40 && b > 120;
    const ink = ([r, g, b]) => r < 70 && g < 70 && b < 90;
    // What a player sees within a moment of the page opening (a busy machine may
    // take a few frames to put it all up).
    let img, seen;
    for (const end = Date.now() + 5000; ;) {
      img = decodePng(await page.screenshot());
      seen = { bus: share(img, [0.36, 0.28, 0.64, 0.48], yellow), roof: share(img, [0.35, 0.24, 0.65, 0.27], yellow),
               sky: share(img, [0, 0, 0.2, 0.2], sky), title: share(img, [0.38, 0.64, 0.62, 0.76], ink) };
      if ((seen.bus > 0.35 && seen.roof > 0.9 && seen.sky > 0.9 && seen.title > 0.05) || Date.now() > end) break;
      await page.waitForTimeout(200);
    }
    assert.equal(img.width, W * 3, 'the canvas is drawn at the device pixel ratio');
    assert.ok(seen.bus > 0.35 && seen.roof > 0.9, `the yellow bus in the middle: ${JSON.stringify(seen)}`);
    assert.ok(seen.sky > 0.9, `sky around it: ${JSON.stringify(seen)}`);
    assert.ok(seen.title > 0.05, `the title under it: ${JSON.stringify(seen)}`);
  });

  test('taps go through the first-run pages to the main menu', async () => {
    // Browsers may hold sound back until the first touch; after it, sound plays.
    const audio = () => page.evaluate(() => (AL.currentCtx ? AL.currentCtx.audioCtx.state : 'none'));
    await P.tap(page, 'Menu/AvatarScreen/Avatar3');
    await P.until(page, async () => (await audio()) === 'running', 'sound after the first tap');
    await P.tap(page, 'Menu/AvatarScreen/NextButton');
    // The name field opens the phone's keyboard through the page's hidden input.
    await P.tap(page, 'Menu/ProfilePages/PlayerPanel/NameField');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'type');
    await page.keyboard.type('Anna');
    await page.keyboard.press('Backspace');
    await P.until(page, async () => (await P.pref(page, 'ProfileName')) === 'Ann', 'the typed name');
    await P.tap(page, 'Menu/ProfilePages/PlayerPanel/FemaleButton');
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'type', 'a tap elsewhere ends the edit');
    await P.finishFirstRun(page);
    assert.equal((await P.pose(page, 'Menu/MainMenu')).shown, true);
    assert.equal((await P.pose(page, 'Menu/ProfilePages')).shown, false);
    assert.equal(await P.pref(page, 'TotalCash'), 500);
    assert.equal(await P.pref(page, 'Avatarr'), 3);
  });

  test('a link the game opens comes up in a new tab', async () => {
    const opened = context.waitForEvent('page', { timeout: 10000 });
    await P.tap(page, 'Menu/MainMenu/RateUsButton');
    const tab = await opened;
    assert.match(tab.url(), /^https:\/\/.*details\?id=com\.busgame\.citycoach/);
    await tab.close();
  });

  test('every control of the menus and the level is inside the screen', async () => {
    assertInside(await P.controls(page), 'the main menu');
    await P.tap(page, 'Menu/MainMenu/SettingsButton');
    await P.find(page, 'Menu/MainMenu/SettingsPanel/BackButton');
    assertInside(await P.controls(page), 'the settings panel');
    await P.tap(page, 'Menu/MainMenu/SettingsPanel/BackButton');
    await P.until(page, async () => !(await P.pose(page, 'Menu/MainMenu/SettingsPanel')).shown, 'the panel to close');
    await P.tap(page, 'Menu/MainMenu/PlayButton');
    await P.find(page, 'Menu/Garage/PlayButton');
    assertInside(await P.controls(page), 'the garage');
    await P.tap(page, 'Menu/Garage/PlayButton');
    await P.find(page, 'Menu/ModeSelection/ModePanel/CareerButton');
    assertInside(await P.controls(page), 'the mode screen');
    await P.tap(page, 'Menu/ModeSelection/ModePanel/CareerButton');
    await P.find(page, 'Menu/ModeSelection/WeatherPanel/DayButton');
    assertInside(await P.controls(page), 'the weather screen');
    await P.tap(page, 'Menu/ModeSelection/WeatherPanel/DayButton');
    await P.find(page, 'Menu/LevelSelection/DayLevels/Level01');
    assertInside(await P.controls(page), 'the level selection');
    await P.tap(page, 'Menu/LevelSelection/DayLevels/Level01');
    await P.find(page, 'HUD/StartObjectivePanel/OkButton', 20000);
    assert.equal(await P.scene(page), 2);
    assertInside(await P.controls(page), 'the opening objective');
    await P.tap(page, 'HUD/StartObjectivePanel/OkButton');
    await P.tap(page, 'HUD/StartButton');
    await P.until(page, async () => (await P.controls(page)).some((c) => c.path.endsWith('/Gas')), 'the pedals');
    const driving = await P.controls(page);
    assertInside(driving, 'the level while driving');
    // The pedals and the wheel are held by thumbs: at least 44 CSS pixels each way.
    for (const c of driving.filter((q) => q.path.startsWith('HUD/DrivingControls/')))
      assert.ok(Math.min(c.w, c.h) >= 44, `${c.path} is big enough for a thumb: ${c.w}x${c.h}`);
    const shot = decodePng(await page.screenshot({ path: path.join(root, 'build/web/phone-driving.png') }));
    // Down the street, between the buildings, under the time gauge (the HUD's top
    // row sits below the banner): the sky, not a hole in the frame.
    const street = [0.46, 0.31, 0.54, 0.34];
    assert.ok(share(shot, street, ([r, g, b]) => b > r + 15 && b > 150) > 0.3, 'sky at the end of the street');
    assert.ok(share(shot, street, ([r, g, b]) => r + g + b < 60) < 0.02, 'nothing black there');
  });

  test('two thumbs drive: the gas held while the other steers', async () => {
    const controls = await P.controls(page);
    const gas = controls.find((c) => c.path.endsWith('/Gas'));
    const wheel = controls.find((c) => c.kind === 'wheel') || controls.find((c) => c.path.endsWith('/Right'));
    assert.ok(gas && wheel, 'a gas pedal and a way to steer');
    const g = P.centre(gas), w = P.centre(wheel);
    const before = await P.pose(page, 'Buses/Bus0');
    await P.touches(cdp, 'touchStart', [{ ...g, id: 1 }, { ...w, id: 2 }]);
    // The steering thumb slides to the right of the wheel's centre while the gas stays down.
    for (let i = 1; i <= 5; i++) {
      await P.touches(cdp, 'touchMove', [{ ...g, id: 1 }, { x: w.x + (wheel.w * 0.4 * i) / 5, y: w.y, id: 2 }]);
      await page.waitForTimeout(40);
    }
    await P.until(page, async () => (await P.controls(page)).find((c) => c.path === gas.path).pressed,
                  'the gas held');
    // Both thumbs stay down until the bus has gone a few metres and turned (a slow
    // machine draws fewer frames a second, so this waits for what happens, not a time).
    let moved = 0, turned = 0;
    const end = Date.now() + 20000;
    while (Date.now() < end && !(moved > 3 && turned > 3)) {
      await page.waitForTimeout(200);
      const now = await P.pose(page, 'Buses/Bus0');
      moved = Math.hypot(now.x - before.x, now.z - before.z);
      turned = Math.abs(((now.yaw - before.yaw + 540) % 360) - 180);
    }
    await P.touches(cdp, 'touchEnd', []);
    assert.ok(moved > 3, `the bus moved ${moved.toFixed(2)} m`);
    assert.ok(turned > 3, `the bus turned ${turned.toFixed(1)} degrees`);
  });

  test('a thumb sliding off the gas lets it go, and so do a cancelled touch and a hidden tab', async () => {
    const gas = (await P.controls(page)).find((c) => c.path.endsWith('/Gas'));
    const g = P.centre(gas);
    // The pedal's look in the frames drawn after each touch.
    const looks = (want, what) => P.until(page, async () =>
      (await P.controls(page)).find((c) => c.path === gas.path).pressed === want, what, 10000);
    await P.touches(cdp, 'touchStart', [{ ...g, id: 3 }]);
    await looks(true, 'the gas held');
    await P.touches(cdp, 'touchMove', [{ x: W / 2, y: H / 2, id: 3 }]);
    await looks(false, 'the gas let go by a thumb sliding off it, still on the screen');
    await P.touches(cdp, 'touchEnd', []);

    await P.touches(cdp, 'touchStart', [{ ...g, id: 4 }]);
    await looks(true, 'the gas held');
    await P.touches(cdp, 'touchCancel', []);
    await looks(false, 'the gas let go by a cancelled touch');

    // The tab hidden (the player switched apps) lets go too.
    await P.touches(cdp, 'touchStart', [{ ...g, id: 5 }]);
    await looks(true, 'the gas held');
    const visibility = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { value: h, configurable: true });
      Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await visibility(true);
    await visibility(false);
    await looks(false, 'the gas let go by hiding the tab');
    await P.touches(cdp, 'touchEnd', []);
  });

  test('a reload keeps the coins and the profile', async () => {
    // Saving to IndexedDB runs beside the frames; a reload keeps what has landed.
    await P.until(page, () => page.evaluate(() => !Module.busgameStore.busy && !Module.busgameStore.again),
                  'the last save');
    await page.reload();
    await page.waitForFunction(() => window.busgameFirstFrameMs !== undefined, null, { timeout: 30000 });
    await P.find(page, 'Menu/MainMenu/PlayButton', 20000);
    assert.equal((await P.pose(page, 'Menu/AvatarScreen')).shown, false, 'no first run again');
    assert.equal(await P.pref(page, 'TotalCash'), 500);
    assert.equal(await P.pref(page, 'ProfileName'), 'Ann');
    assert.ok(!log.some((l) => l.startsWith('page error')), log.join('\n'));
  });
});

test('held upright, the page asks to turn the phone, and sideways it shows the game', async () => {
  const server = await startServer(pageDir);
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext({ ...phone, viewport: { width: 390, height: 844 } });
    const page = await context.newPage();
    await P.loaded(page, server.url);
    const hint = await page.locator('#turn');
    assert.ok(await hint.isVisible());
    assert.match(await hint.innerText(), /Turn your phone/);
    assert.deepEqual(await hint.boundingBox(), { x: 0, y: 0, width: 390, height: 844 });
    await page.setViewportSize({ width: 844, height: 390 });
    await P.until(page, async () => !(await hint.isVisible()), 'the hint to go');
    // The canvas follows the new size at the device's pixel ratio.
    await P.until(page, () => page.evaluate(() => canvas.width === 844 * 3 && canvas.height === 390 * 3),
                  'the canvas to follow');
  } finally {
    await browser.close();
    server.stop();
  }
});

test('on a desktop browser the mouse presses and the keyboard types', async () => {
  const server = await startServer(testPageDir);
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    const page = await context.newPage();
    await P.loaded(page, server.url);
    const click = (p) => P.click(page, p);
    await click('Menu/AvatarScreen/Avatar2');
    await P.until(page, async () => (await P.pref(page, 'Avatarr')) === 2, 'the avatar chosen by a click');
    await click('Menu/AvatarScreen/NameField');
    await page.keyboard.type('Lee');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('o');
    await page.keyboard.press('Enter');
    await P.until(page, async () => (await P.find(page, 'Menu/AvatarScreen/NameField')).text === 'Leo',
                  'the typed name in the field');
  } finally {
    await browser.close();
    server.stop();
  }
});
