// The page on a phone held sideways (844x390 CSS pixels at a pixel ratio of 3,
// touch only) with the top banner up: every control a thumb taps is big enough,
// on the screen and clear of the banners, screen by screen (the pause panel's
// beside its medium rectangle); the pause button pauses. Then a desktop browser
// (no touch) drives a level with the keyboard.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { startServer, launchBrowser, localContext, phone, root, testPageDir } from './support.mjs';
import * as P from './page.mjs';
import { decodePng, share } from './png.mjs';

const W = phone.viewport.width, H = phone.viewport.height;
// A thumb's pad: 7-9 mm, about 40 CSS pixels on a phone.
const THUMB = 40;

async function banners(page) {
  return JSON.parse(await page.evaluate(() => Module.ccall('busgame_test_banners', 'string', [], [])));
}

const overlap = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

// Waits for the top banner (screens show it as they open), then checks every control.
async function checkScreen(page, where) {
  await P.until(page, async () => (await banners(page)).some((b) => b.y <= 0.5 && b.w >= W - 1), `the top banner on ${where}`);
  const top = (await banners(page)).find((b) => b.y <= 0.5 && b.w >= W - 1);
  // An anchored adaptive banner: full width, 50 to 90 dp tall (15% of the screen's height).
  assert.ok(top.h >= 50 && top.h <= 60, `the banner on ${where} is ${top.h} CSS px tall`);
  const shown = await banners(page);
  const list = await P.controls(page);
  assert.ok(list.length > 0, `no controls on ${where}`);
  for (const c of list) {
    const inside = c.x >= -0.5 && c.y >= -0.5 && c.x + c.w <= W + 0.5 && c.y + c.h <= H + 0.5;
    assert.ok(inside, `${c.path} on ${where} is cut off: ${JSON.stringify(c)}`);
    assert.ok(Math.min(c.w, c.h) >= THUMB - 0.5, `${c.path} on ${where} is ${c.w.toFixed(1)}x${c.h.toFixed(1)} CSS px`);
    // A control under a dialog's backdrop takes no tap: the medium rectangle that
    // comes with the dialog may lie over it, so the screen stays put under both.
    if ((await P.hit(page, c.x + c.w / 2, c.y + c.h / 2)) !== c.path) continue;
    for (const b of shown) assert.ok(!overlap(c, b), `${c.path} on ${where} lies under a banner: ${JSON.stringify(b)}`);
  }
  return list;
}

describe('the page on a phone with the top banner up', () => {
  let server, browser, context, page;
  const log = [];

  before(async () => {
    server = await startServer(testPageDir);
    browser = await launchBrowser();
    context = await localContext(browser, server);
    page = await context.newPage();
    page.on('console', (m) => log.push(m.text()));
  });
  after(async () => {
    await browser?.close();
    server?.stop();
  });

  test('the first-run pages and the menus keep their controls thumb-sized and clear of the banner', async () => {
    await P.loaded(page, server.url);
    await P.find(page, 'Menu/AvatarScreen/Avatar3', 20000);
    await P.tap(page, 'Menu/AvatarScreen/Avatar3');
    await P.tap(page, 'Menu/AvatarScreen/NextButton');
    await P.find(page, 'Menu/ProfilePages/PlayerPanel/SaveButton');
    await checkScreen(page, 'the profile page');
    await P.tap(page, 'Menu/ProfilePages/PlayerPanel/FemaleButton');
    await P.finishFirstRun(page);
    await checkScreen(page, 'the main menu');
    await P.tap(page, 'Menu/MainMenu/PlayButton');
    await P.find(page, 'Menu/Garage/PlayButton');
    await checkScreen(page, 'the garage');
    await P.tap(page, 'Menu/Garage/PlayButton');
    await P.find(page, 'Menu/ModeSelection/ModePanel/CareerButton');
    await checkScreen(page, 'the mode screen');
    await P.tap(page, 'Menu/ModeSelection/ModePanel/CareerButton');
    await P.find(page, 'Menu/ModeSelection/WeatherPanel/DayButton');
    await checkScreen(page, 'the weather screen');
    await P.tap(page, 'Menu/ModeSelection/WeatherPanel/DayButton');
    await P.find(page, 'Menu/LevelSelection/DayLevels/Level01');
    await checkScreen(page, 'the level selection');
  });

  test('in the level every control is thumb-sized and clear of the banner, and a tap on pause pauses', async () => {
    await P.tap(page, 'Menu/LevelSelection/DayLevels/Level01');
    await P.find(page, 'HUD/StartObjectivePanel/OkButton', 20000);
    await checkScreen(page, 'the opening objective');
    await P.tap(page, 'HUD/StartObjectivePanel/OkButton');
    await P.find(page, 'HUD/StartButton');
    await checkScreen(page, 'the start');
    await P.tap(page, 'HUD/StartButton');
    await P.until(page, async () => (await P.controls(page)).some((c) => c.path.endsWith('/Gas')), 'the pedals');
    const driving = await checkScreen(page, 'the level while driving');
    for (const want of ['HUD/PauseButton', 'HUD/Dashboard/HornButton', 'HUD/Dashboard/AirBrakeButton',
                        'HUD/Dashboard/LeftIndicatorButton', 'HUD/WeatherButtons/Autumn'])
      assert.ok(driving.some((c) => c.path === want), `${want} is on the screen`);
    const shot = await page.screenshot({ path: path.join(root, 'build/web/phone-driving.png') });
    // The pedals wear their marks (a triangle each): the page's font has them.
    const view = page.viewportSize();
    const inside = (c) => [c.x / view.width, c.y / view.height, (c.x + c.w) / view.width, (c.y + c.h) / view.height];
    const img = decodePng(shot);
    for (const c of driving.filter((q) => q.path.endsWith('/Gas') || q.path.endsWith('/Brake'))) {
      const white = share(img, inside(c), ([r, g, b]) => r > 215 && g > 215 && b > 215);
      assert.ok(white > 0.01, `${c.path} shows its mark (${(white * 100).toFixed(1)}% white)`);
    }

    // The pause button's top edge: where the banner used to lie over it.
    const pause = driving.find((c) => c.path === 'HUD/PauseButton');
    const spot = { x: pause.x + pause.w / 2, y: pause.y + 4 };
    assert.equal(await P.hit(page, spot.x, spot.y), 'HUD/PauseButton');
    await page.touchscreen.tap(spot.x, spot.y);
    await P.until(page, async () => (await P.pose(page, 'HUD/PausePanel')).shown, 'the pause panel');
    assert.ok((await banners(page)).length > 0, 'the banner stays up while paused');
    await checkScreen(page, 'the pause panel');
    await page.screenshot({ path: path.join(root, 'build/web/phone-paused.png') });
    await P.tap(page, 'HUD/PausePanel/ResumeButton');
    await P.until(page, async () => !(await P.pose(page, 'HUD/PausePanel')).shown, 'the panel to close');
  });
});

test('a desktop browser drives a level with the keys the window host uses', async () => {
  const server = await startServer(testPageDir);
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    const page = await context.newPage();
    // A returning player: past the first run, straight to the menus.
    await P.loaded(page, server.url);
    const click = (p) => P.click(page, p, 20000);
    for (const p of ['Menu/AvatarScreen/Avatar2', 'Menu/AvatarScreen/NextButton', 'Menu/ProfilePages/PlayerPanel/FemaleButton',
                     'Menu/ProfilePages/PlayerPanel/SaveButton', 'Menu/ProfilePages/PlayerSelection/Picture2',
                     'Menu/ProfilePages/PlayerSelection/SaveButton', 'Menu/ProfilePages/CountryPanel/Japan',
                     'Menu/ProfilePages/CountryPanel/SaveButton',
                     'Menu/MainMenu/PlayButton', 'Menu/Garage/PlayButton', 'Menu/ModeSelection/ModePanel/CareerButton',
                     'Menu/ModeSelection/WeatherPanel/DayButton', 'Menu/LevelSelection/DayLevels/Level01'])
      await click(p);
    // Enter answers the objective's OK and START.
    await P.find(page, 'HUD/StartObjectivePanel/OkButton', 20000);
    await page.keyboard.press('Enter');
    // Once the objective's panel has gone (a key works the topmost shown control).
    await P.until(page, async () => !(await P.pose(page, 'HUD/StartObjectivePanel')).shown, 'the objective to close');
    const start = P.centre(await P.find(page, 'HUD/StartButton'));
    await P.until(page, async () => (await P.hit(page, start.x, start.y)) === 'HUD/StartButton', 'START within reach');
    await page.keyboard.press('Enter');
    await P.until(page, async () => (await P.controls(page)).some((c) => c.path.endsWith('/Gas')), 'the pedals');

    const drive = async (keys, what) => {
      const before = await P.pose(page, 'Buses/Bus0');
      for (const k of keys) await page.keyboard.down(k);
      let now = before, prev = before;
      const end = Date.now() + 20000;
      while (Date.now() < end) {
        await page.waitForTimeout(200);
        prev = now;
        now = await P.pose(page, 'Buses/Bus0');
        if (what(before, now, prev)) break;
      }
      for (const k of keys) await page.keyboard.up(k);
      return { before, now };
    };
    const moved = (a, b) => Math.hypot(b.x - a.x, b.z - a.z);
    const turned = (a, b) => ((b.yaw - a.yaw + 540) % 360) - 180;

    // Up drives ahead; W and D together drive and turn right; the arrows turn left.
    let r = await drive(['ArrowUp'], (a, b) => moved(a, b) > 5);
    assert.ok(moved(r.before, r.now) > 5, `Up moved the bus ${moved(r.before, r.now).toFixed(2)} m`);
    r = await drive(['w', 'd'], (a, b) => turned(a, b) > 5);
    assert.ok(turned(r.before, r.now) > 5, `W+D turned the bus ${turned(r.before, r.now).toFixed(1)} degrees`);
    r = await drive(['ArrowUp', 'ArrowLeft'], (a, b) => turned(a, b) < -5);
    assert.ok(turned(r.before, r.now) < -5, `Up+Left turned the bus ${turned(r.before, r.now).toFixed(1)} degrees`);
    // S brakes: the bus comes to a stop (a fifth of a second without moving).
    r = await drive(['s'], (a, b, p) => moved(p, b) < 0.05);
    assert.ok(moved(r.before, r.now) > 0.05, 'the bus was still rolling when S went down');
    const still = await P.pose(page, 'Buses/Bus0');
    await page.waitForTimeout(300);
    assert.ok(moved(still, await P.pose(page, 'Buses/Bus0')) < 0.3, 'S stopped the bus');
    // Escape pauses.
    await page.keyboard.press('Escape');
    await P.until(page, async () => (await P.pose(page, 'HUD/PausePanel')).shown, 'the pause panel from Escape');
  } finally {
    await browser.close();
    server.stop();
  }
});
