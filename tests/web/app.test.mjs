// The page as an app on a phone (Chromium held sideways, touch only): installable
// from its manifest, started and played with no network after a first visit, a
// new build taking over at the next start, and what the page asks of the browser
// for the game: storage kept, full screen on the first tap, the install prompt at
// a calm moment, the screen kept awake, Share, the memory size; then real time
// kept when the phone draws only 5 frames a second.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { startServer, launchBrowser, localContext, phone, testPageDir } from './support.mjs';
import { decodePng } from './png.mjs';
import { writeWorker } from '../../web/offline.mjs';
import * as P from './page.mjs';

const require = createRequire(import.meta.url);
const store = /^https:\/\/play\.google\.com\/store\/apps\/details\?id=com\.busgame\.citycoach$/;

const controlled = (page) =>
  page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
const cacheNames = (page) => page.evaluate(() => caches.keys());
const clock = async (page) => JSON.parse(await page.evaluate(() => Module.ccall('busgame_test_clock', 'string', [], [])));

// The first run by taps: a name typed, the 500 coins given, on to the main menu.
async function firstRun(page, name) {
  await P.tap(page, 'Menu/AvatarScreen/Avatar3');
  await P.tap(page, 'Menu/AvatarScreen/NextButton');
  await P.tap(page, 'Menu/ProfilePages/PlayerPanel/NameField');
  await page.keyboard.type(name);
  await P.tap(page, 'Menu/ProfilePages/PlayerPanel/FemaleButton');
  await P.finishFirstRun(page);
}
const saved = (page) => P.until(page, () => page.evaluate(() => !Module.busgameStore.busy && !Module.busgameStore.again),
                                'the copy to IndexedDB');

test('the manifest parses, the page is installable, and its icons are the bus on a tile', async () => {
  const server = await startServer(testPageDir);
  // Installability is not judged in an incognito profile: a real one on disk.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'busgame-profile-'));
  const { chromium } = require('playwright-core');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, ...phone });
  try {
    const page = await context.newPage();
    await P.loaded(page, server.url);
    await controlled(page);
    const cdp = await context.newCDPSession(page);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, [], 'no manifest errors');
    const parsed = JSON.parse(manifest.data);
    assert.equal(parsed.display, 'fullscreen');
    assert.equal(parsed.orientation, 'landscape');
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);

    const icons = {};
    for (const icon of parsed.icons) {
      const r = await page.request.get(new URL(icon.src, manifest.url).href);
      assert.equal(r.status(), 200, icon.src);
      icons[`${icon.sizes} ${icon.purpose}`] = decodePng(await r.body());
    }
    const px = (img, u, v) => {
      const x = Math.floor(u * img.width), y = Math.floor(v * img.height);
      return [...img.pixel(x, y), img.alpha(x, y)];
    };
    const yellow = ([r, g, b]) => r > 200 && g > 150 && b < 80;
    for (const [key, size] of [['192x192 any', 192], ['512x512 any', 512], ['512x512 maskable', 512]]) {
      const img = icons[key];
      assert.ok(img, `an icon ${key}`);
      assert.equal(img.width, size);
      assert.ok(yellow(px(img, 0.5, 0.53)), `${key}: the bus in the middle`);
    }
    // A plain icon is a rounded tile; a maskable one is full to its edges, its bus
    // well inside the circle a launcher keeps.
    assert.equal(px(icons['512x512 any'], 0.005, 0.005)[3], 0, 'the plain tile\'s corner is clear');
    assert.equal(px(icons['512x512 maskable'], 0.005, 0.005)[3], 255, 'the maskable tile reaches its corner');
    assert.ok(!yellow(px(icons['512x512 maskable'], 0.12, 0.45)), 'nothing of the bus near the maskable edge');
  } finally {
    await context.close();
    server.stop();
    fs.rmSync(profile, { recursive: true, force: true });
  }
});

test('after a first visit the game starts with no network, its coins and name kept; the switches are never taken from the cache', async () => {
  const server = await startServer(testPageDir);
  const browser = await launchBrowser();
  const log = [];
  try {
    const context = await localContext(browser, server);
    const page = await context.newPage();
    page.on('console', (m) => log.push(m.text()));
    await P.loaded(page, server.url);
    await firstRun(page, 'Ann');
    await saved(page);
    await controlled(page);

    // The network cut: the server gone and the browser offline.
    server.stop();
    await context.setOffline(true);
    log.length = 0;
    await P.loaded(page, server.url + '?remote-config=' + encodeURIComponent('/switches.json'));
    await P.find(page, 'Menu/MainMenu/PlayButton', 20000);
    assert.equal(await P.pref(page, 'TotalCash'), 500);
    assert.equal(await P.pref(page, 'ProfileName'), 'Ann');
    await P.until(page, async () => log.some((l) => /Remote config fetch failed/.test(l)),
                  'the switches fetched from the network, and failing there');
    // And it plays: on into the garage.
    await P.tap(page, 'Menu/MainMenu/PlayButton');
    await P.find(page, 'Menu/Garage/PlayButton');
  } finally {
    await browser.close();
    server.stop();
  }
});

test('a new build served under the old one takes over at the next start and not before, leaving one cache', async () => {
  // Builds one and two in a folder of their own, the second a copy of the first
  // with a mark in its page.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'busgame-build-'));
  fs.cpSync(testPageDir, dir, { recursive: true });
  const server = await startServer(dir);
  const browser = await launchBrowser();
  try {
    const context = await localContext(browser, server);
    const page = await context.newPage();
    await P.loaded(page, server.url);
    await controlled(page);
    const [first] = await cacheNames(page);
    assert.match(first, /^busgame \/ [0-9a-f]{16}$/);

    const html = path.join(dir, 'index.html');
    fs.writeFileSync(html, fs.readFileSync(html, 'utf8').replace('<head>', '<head>\n<meta name="busgame-build" content="two">'));
    for (const f of fs.readdirSync(dir)) if (/\.(gz|br)$/.test(f)) fs.rmSync(path.join(dir, f));
    const second = 'busgame / ' + writeWorker(dir);
    assert.notEqual(second, first);

    // The browser looks for a new build (as it does by itself from time to time;
    // Chromium answers this call a minute late); it downloads beside the running
    // game, which goes on as it was.
    await page.evaluate(() => { navigator.serviceWorker.getRegistration().then((r) => r.update()).catch(() => {}); });
    await P.until(page, () => page.evaluate(async () => !!(await navigator.serviceWorker.getRegistration()).waiting),
                  'the new build downloaded', 180000);
    const mark = () => page.evaluate(() => document.querySelector('meta[name=busgame-build]')?.content || 'one');
    await page.waitForTimeout(1000);
    assert.equal(await mark(), 'one', 'the running game is not replaced');
    assert.deepEqual((await cacheNames(page)).sort(), [first, second].sort(), 'both builds kept while the old one runs');
    await P.find(page, 'Menu/AvatarScreen/Avatar3', 20000);

    // The next start: the game closed, then opened again.
    await page.close();
    const again = await context.newPage();
    await P.loaded(again, server.url);
    assert.equal(await again.evaluate(() => document.querySelector('meta[name=busgame-build]')?.content), 'two');
    await P.until(again, async () => (await cacheNames(again)).length === 1, 'the old cache removed', 10000);
    assert.deepEqual(await cacheNames(again), [second]);
  } finally {
    await browser.close();
    server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// Stand-ins for what a phone's browser has and headless Chromium lacks or answers
// at random, each call recorded in window.asked.
function phoneServices() {
  const asked = (window.asked = { persist: 0, fullscreen: 0, prompt: 0, wake: 0, shared: [] });
  Object.defineProperty(navigator, 'deviceMemory', { value: 2, configurable: true });
  navigator.storage.persisted = async () => false;
  navigator.storage.persist = async () => { asked.persist++; return true; };
  const fullscreen = Element.prototype.requestFullscreen;
  Element.prototype.requestFullscreen = function (options) { asked.fullscreen++; return fullscreen.call(this, options); };
  navigator.share = async (data) => { asked.shared.push(data); };
  navigator.canShare = () => true;
  // The browser lets go of a wake lock when the tab is hidden.
  const locks = new Set();
  Object.defineProperty(navigator, 'wakeLock', { configurable: true, value: { request: async () => {
    asked.wake++;
    const lock = new EventTarget();
    lock.release = async () => { locks.delete(lock); lock.dispatchEvent(new Event('release')); };
    locks.add(lock);
    return lock;
  } } });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') for (const l of [...locks]) l.release();
  }, true);
  // The browser's offer to install, as Chrome makes it.
  window.offerInstall = () => {
    const e = new Event('beforeinstallprompt', { cancelable: true });
    e.prompt = async () => { asked.prompt++; };
    e.userChoice = Promise.resolve({ outcome: 'dismissed', platform: 'web' });
    window.dispatchEvent(e);
  };
}

const visibility = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, 'hidden', { value: h, configurable: true });
  Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

describe('what the page asks of the browser for the game', () => {
  let server, browser, context, page;
  const log = [];
  const asked = () => page.evaluate(() => window.asked);

  before(async () => {
    server = await startServer(testPageDir);
    browser = await launchBrowser();
    context = await localContext(browser, server);
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
    await context.addInitScript(phoneServices);
    page = await context.newPage();
    page.on('console', (m) => log.push(m.text()));
  });
  after(async () => {
    await browser?.close();
    server?.stop();
  });

  test('full screen on the first tap; persistent storage once progress exists; the memory size from the browser', async () => {
    await P.loaded(page, server.url);
    assert.equal(await page.evaluate(() => Module.ccall('busgame_test_memory', 'number', [], [])), 2048);
    await P.find(page, 'Menu/AvatarScreen/Avatar3', 20000);
    await page.waitForTimeout(500);
    assert.equal((await asked()).fullscreen, 0, 'nothing asked before a tap');
    await P.tap(page, 'Menu/AvatarScreen/Avatar3');
    await P.until(page, async () => (await asked()).fullscreen === 1, 'full screen asked on the first tap');
    await P.until(page, () => page.evaluate(() => document.fullscreenElement !== null), 'the page in full screen');
    assert.equal((await asked()).persist, 0, 'no progress yet, nothing asked');

    await P.tap(page, 'Menu/AvatarScreen/NextButton');
    await P.tap(page, 'Menu/ProfilePages/PlayerPanel/FemaleButton');
    await P.finishFirstRun(page);
    await P.until(page, async () => (await asked()).persist === 1, 'persistent storage asked for');
    await P.until(page, async () => log.includes('busgame: persistent storage granted'), 'the answer logged');
    await page.waitForTimeout(1000);
    const after = await asked();
    assert.equal(after.persist, 1, 'asked once');
    assert.equal(after.fullscreen, 1, 'full screen asked once');
  });

  test('the screen is kept awake in the menus, and again when the tab comes back', async () => {
    await P.until(page, async () => (await asked()).wake >= 1, 'the wake lock');
    const taken = (await asked()).wake;
    await visibility(page, true);
    await visibility(page, false);
    await P.until(page, async () => (await asked()).wake === taken + 1, 'the wake lock taken again');
  });

  test('the install prompt comes up once, on a tap at the calm main menu, and not after a no', async () => {
    // The main menu is calm once nothing else has happened there for a while (the
    // app-open advert the tab brought when it came back has gone).
    await page.evaluate(() => window.offerInstall());
    await P.until(page, () => page.evaluate(() => calm), 'a calm moment', 20000);
    const before = await asked();
    await P.tap(page, 'Menu/MainMenu/ShareButton');
    await P.until(page, async () => (await asked()).prompt === 1, 'the install prompt');
    assert.equal((await asked()).shared.length, before.shared.length, 'the tap went to the prompt, not to the game');
    await P.until(page, async () => log.includes('busgame: install prompt answered dismissed'), 'the answer logged');

    // The player said no: a later offer, on a later start, brings no prompt.
    await page.reload();
    await page.waitForFunction(() => window.busgameFirstFrameMs !== undefined, null, { timeout: 30000 });
    await P.find(page, 'Menu/MainMenu/PlayButton', 20000);
    await page.evaluate(() => window.offerInstall());
    const ad = async () => JSON.parse(await page.evaluate(() => Module.ccall('busgame_test_ad', 'string', [], [])));
    await P.until(page, async () => !(await ad()).up, 'the start-up advert to end', 20000);
    await page.waitForTimeout(3000);
    await P.tap(page, 'Menu/MainMenu/SettingsButton');  // a first tap: full screen
    await P.tap(page, 'Menu/MainMenu/SettingsPanel/BackButton');
    await page.waitForTimeout(500);
    assert.equal((await asked()).prompt, 0, 'not asked again');
  });

  test('Share hands the store address to the share sheet; without one the address is copied with a notice', async () => {
    await P.tap(page, 'Menu/MainMenu/ShareButton');
    await P.until(page, async () => (await asked()).shared.length === 1, 'the share sheet');
    const [data] = (await asked()).shared;
    assert.match(data.url, store);
    assert.equal(data.title, 'City Bus Driver');

    await page.evaluate(() => { navigator.share = undefined; });
    await P.tap(page, 'Menu/MainMenu/ShareButton');
    const notice = page.locator('#notice');
    await P.until(page, () => notice.isVisible(), 'the notice');
    assert.match(await notice.innerText(), /^Copied to share: https:\/\/play\.google\.com\//);
    assert.match(await page.evaluate(() => navigator.clipboard.readText()), store);
    await P.until(page, async () => !(await notice.isVisible()), 'the notice to go', 5000);
  });
});

test('at 5 frames a second the level clock keeps real time, the physics every step; no install prompt in a level', async () => {
  const server = await startServer(testPageDir);
  const browser = await launchBrowser();
  try {
    const context = await localContext(browser, server);
    await context.addInitScript(phoneServices);
    // Frames held apart by `frameGap` ms when it is set, as on a slow phone.
    await context.addInitScript(() => {
      const raf = window.requestAnimationFrame.bind(window);
      window.frameGap = 0;
      window.framesDrawn = 0;
      let last = 0;
      window.requestAnimationFrame = (cb) => {
        const run = (t) => { last = performance.now(); window.framesDrawn++; cb(t); };
        if (!window.frameGap) return raf(run);
        return setTimeout(() => raf(run), Math.max(0, last + window.frameGap - performance.now()));
      };
    });
    const page = await context.newPage();
    await P.loaded(page, server.url);
    await P.intoDayLevel1(page);
    await P.until(page, async () => {
      const a = (await clock(page)).level;
      await page.waitForTimeout(300);
      return (await clock(page)).level < a;
    }, 'the level clock running');

    await page.evaluate(() => { window.frameGap = 200; });
    await page.waitForTimeout(1000);
    const sample = () => page.evaluate(() => ({
      at: performance.now(), frames: window.framesDrawn,
      ...JSON.parse(Module.ccall('busgame_test_clock', 'string', [], [])) }));
    const a = await sample();
    await page.waitForTimeout(5000);
    const b = await sample();
    const real = (b.at - a.at) / 1000;
    const fps = (b.frames - a.frames) / real;
    assert.ok(fps > 3.5 && fps < 5.5, `held to about 5 frames a second: ${fps.toFixed(2)}`);
    const level = a.level - b.level, game = b.game - a.game;
    assert.ok(Math.abs(level / real - 1) < 0.1, `the level clock went ${level.toFixed(2)} s in ${real.toFixed(2)} s`);
    assert.ok(Math.abs(game / real - 1) < 0.1, `game time went ${game.toFixed(2)} s in ${real.toFixed(2)} s`);
    const steps = b.steps - a.steps;
    assert.ok(Math.abs(steps - game / a.fixed) <= 2, `${steps} physics steps for ${game.toFixed(2)} s of game time`);

    // The browser's offer in the middle of a level waits: a tap plays on.
    await page.evaluate(() => { window.frameGap = 0; window.offerInstall(); });
    await page.waitForTimeout(3000);
    await P.tap(page, 'HUD/PauseButton');
    await P.until(page, async () => (await P.pose(page, 'HUD/PausePanel')).shown, 'the pause panel');
    assert.equal(await page.evaluate(() => window.asked.prompt), 0, 'no install prompt in a level');
  } finally {
    await browser.close();
    server.stop();
  }
});
