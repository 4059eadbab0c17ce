// The page's services in Chromium held like a phone: analytics files that outlive a
// reload, the remote switches fetched from an address, the tab hidden and shown as
// the app going to the background and back, and a damaged store moved aside. One
// player's browser throughout: each test starts where the one before it left off.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { launchBrowser, localContext, root, testPageDir } from './support.mjs';
import { decodePng, share } from './png.mjs';
import * as P from './page.mjs';

const pageDir = testPageDir;
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png' };

// The test page, and remote switches the way a server could answer: one switch on,
// a server error, a document past the size limit (said up front, or only found by
// reading it), a torn document, no answer at all.
const switches = {
  '/switches/on.json': [200, JSON.stringify({ MM_Play: true })],
  '/switches/broken': [500, 'the server fell over'],
  '/switches/huge.json': [200, JSON.stringify({ MM_Play: true, padding: 'x'.repeat(300 * 1024) })],
  '/switches/bad.json': [200, '{"MM_Play": tru'],
  '/blank': [200, '<!doctype html><title>blank</title>'],
};
function startServer() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (url.pathname === '/switches/silent') return;  // never answers
    if (url.pathname === '/switches/endless.json') {
      // Sent in pieces with no length given: only reading it shows how big it is.
      res.writeHead(200, { 'content-type': 'application/json' });
      res.write('{"MM_Play": true, "padding": "');
      const piece = 'x'.repeat(64 * 1024);
      let sent = 0;
      const more = () => { if (sent++ < 8 && !res.destroyed) { res.write(piece); setTimeout(more, 10); } else res.end('"}'); };
      more();
      return;
    }
    const canned = switches[url.pathname];
    if (canned) {
      res.writeHead(canned[0], { 'content-type': url.pathname === '/blank' ? 'text/html' : 'application/json' });
      res.end(canned[1]);
      return;
    }
    const file = path.join(pageDir, url.pathname === '/' ? 'index.html' : path.normalize(url.pathname).slice(1));
    if (!file.startsWith(pageDir) || !fs.existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    const { port } = server.address();
    resolve({ url: `http://127.0.0.1:${port}/`, port, stop: () => { server.closeAllConnections(); server.close(); } });
  }));
}

const visibility = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, 'hidden', { value: h, configurable: true });
  Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);
const analytics = async (page) => JSON.parse(await page.evaluate(() => Module.ccall('busgame_test_analytics', 'string', [], [])));
const ad = async (page) => JSON.parse(await page.evaluate(() => Module.ccall('busgame_test_ad', 'string', [], [])));
// The lines of the analytics files as the page's file system holds them, and what
// the game counts, read in the same turn.
const analyticsLines = (page) => page.evaluate(() => {
  const lines = { run: JSON.parse(Module.ccall('busgame_test_analytics', 'string', [], [])) };
  for (const client of ['app', 'game']) {
    const file = `/data/analytics/${client}.jsonl`;
    lines[client] = FS.analyzePath(file).exists ? FS.readFile(file, { encoding: 'utf8' }).split('\n').filter((l) => l) : [];
  }
  return lines;
});
const saved = (page) => P.until(page, () => page.evaluate(() => !Module.busgameStore.busy && !Module.busgameStore.again),
                                'the copy to IndexedDB');

describe('services on the page', () => {
  let server, browser, page;
  const log = [];
  const seen = (re) => log.some((l) => re.test(l));
  const open = async (query = '') => {
    log.length = 0;
    await P.loaded(page, server.url + query);
  };

  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    const context = await localContext(browser, server);
    page = await context.newPage();
    page.on('console', (m) => log.push(m.text()));
    page.on('pageerror', (e) => log.push('page error: ' + e.message));
  });
  after(async () => {
    await browser?.close();
    server?.stop();
  });

  test('analytics are written to files that outlive a reload, flushed when the tab is hidden', async () => {
    await open();
    // The first run played through: the adverts on its way log their events.
    await P.tap(page, 'Menu/AvatarScreen/Avatar3');
    await P.tap(page, 'Menu/AvatarScreen/NextButton');
    await P.tap(page, 'Menu/ProfilePages/PlayerPanel/NameField');
    await page.keyboard.type('Ann');
    await P.tap(page, 'Menu/ProfilePages/PlayerPanel/FemaleButton');
    await P.finishFirstRun(page);
    await P.until(page, async () => (await analytics(page)).recorded > 0, 'analytics events');

    // Hidden: every event so far goes to the files at once.
    await visibility(page, true);
    const before = await analyticsLines(page);
    const run = before.run;
    assert.equal(run.pending, 0, 'nothing left unwritten');
    assert.equal(before.app.length + before.game.length, run.recorded, 'one line per event');
    assert.ok(before.app.length > 0 && before.game.length > 0, 'both clients write');
    for (const line of [...before.app, ...before.game]) assert.equal(JSON.parse(line).session, run.session);
    await saved(page);
    await visibility(page, false);

    await page.reload();
    await page.waitForFunction(() => window.busgameFirstFrameMs !== undefined, null, { timeout: 30000 });
    const after = await analyticsLines(page);
    assert.notEqual((await analytics(page)).session, run.session, 'a new run');
    assert.deepEqual(after.app.slice(0, before.app.length), before.app, 'the first run\'s app events are kept');
    assert.deepEqual(after.game.slice(0, before.game.length), before.game, 'and its game events');
  });

  test('the tab shown again brings up the app-open advert', async () => {
    // The advert shown at start-up (if it came in time) ends by itself; the next
    // one loads behind it.
    await P.find(page, 'Menu/MainMenu/PlayButton', 20000);
    await P.until(page, async () => !(await ad(page)).up, 'the start-up advert to end');
    await page.waitForTimeout(1000);
    await visibility(page, true);
    await page.waitForTimeout(500);
    assert.equal((await ad(page)).up, false, 'nothing is shown while the tab is hidden');
    await visibility(page, false);
    await P.until(page, async () => (await ad(page)).title === 'Test app-open ad' && (await ad(page)).up,
                  'the app-open advert', 10000);
    const shot = decodePng(await page.screenshot({ path: path.join(root, 'build/web/app-open.png') }));
    const dark = (rgb) => Math.max(...rgb.slice(0, 3)) < 45;
    assert.ok(share(shot, [0.05, 0.65, 0.4, 0.95], dark) > 0.9, 'the advert covers the game');
  });

  const cases = [
    { name: 'a switch turned on', query: '/switches/on.json', on: true },
    { name: 'a server error', query: '/switches/broken',
      line: /^warning: Remote config fetch failed: HTTP 500 from http:\/\/127\.0\.0\.1:\d+\/switches\/broken$/ },
    { name: 'a document past 256 KB', query: '/switches/huge.json',
      line: /^warning: Remote config fetch failed: the document at http:\/\/127\.0\.0\.1:\d+\/switches\/huge\.json is larger than 256 KB$/ },
    { name: 'a document that only grows past 256 KB as it comes', query: '/switches/endless.json',
      line: /^warning: Remote config fetch failed: the document at http:\/\/127\.0\.0\.1:\d+\/switches\/endless\.json is larger than 256 KB$/ },
    { name: 'no answer', query: '/switches/silent', wait: 20000,
      line: /^warning: Remote config fetch failed: no answer from http:\/\/127\.0\.0\.1:\d+\/switches\/silent within 10\.0 s$/ },
    { name: 'a torn document', query: '/switches/bad.json',
      line: /^warning: Remote config fetch failed: the document is not valid JSON \(http:\/\/127\.0\.0\.1:\d+\/switches\/bad\.json\)$/ },
    // A shared link cannot point the game at another site's switches.
    { name: 'an address on another origin', query: () => `http://localhost:${server.port}/switches/on.json`,
      line: /remote-config must be an address on http:\/\/127\.0\.0\.1:\d+; ignored "http:\/\/localhost/ },
  ];
  for (const c of cases) {
    test(`remote switches from an address: ${c.name}`, async () => {
      const address = typeof c.query === 'function' ? c.query() : c.query;
      await open('?remote-config=' + encodeURIComponent(address));
      if (c.on) await P.until(page, async () => seen(/\[Firebase Bool\] MM_Play = True/), 'the switch fetched');
      else await P.until(page, async () => seen(c.line), `the line ${c.line}`, c.wait);
      await P.tap(page, 'Menu/MainMenu/PlayButton');
      if (c.on) {
        // The switch on: the menu's Play asks for an interstitial behind its countdown.
        await P.until(page, async () => (await ad(page)).title === 'Test interstitial ad', 'the interstitial', 15000);
      } else {
        await P.until(page, async () => seen(/Interstitial disabled via Remote Config for key: MM_Play/),
                      'the switch left off');
        assert.ok(!seen(/MM_Play = True/), 'the default stays');
      }
      assert.ok(!seen(/^page error/), log.join('\n'));
    });
  }

  test('a damaged store is moved aside with a warning and the game starts a first run', async () => {
    await saved(page);
    // The stored file replaced by junk while the game is away (its write-ahead log
    // gone with it, or SQLite would read the newest pages from there).
    await page.goto(server.url + 'blank');
    const junk = 'not a database, a note the player left here\n'.repeat(200);
    const key = await page.evaluate((text) => new Promise((resolve, reject) => {
      const req = indexedDB.open('/data');
      req.onerror = () => reject(req.error);
      req.onsuccess = () => {
        const store = req.result.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
        const keys = store.getAllKeys();
        keys.onsuccess = () => {
          for (const x of keys.result) if (/\/prefs\.sqlite-(wal|shm)$/.test(x)) store.delete(x);
          const k = keys.result.find((x) => x.endsWith('/prefs.sqlite'));
          const got = store.get(k);
          got.onsuccess = () => {
            const entry = got.result;
            entry.contents = new TextEncoder().encode(text);
            entry.timestamp = new Date();
            store.put(entry, k).onsuccess = () => resolve(k);
          };
        };
      };
    }), junk);
    assert.equal(key, '/data/prefs.sqlite');

    await open();
    await P.until(page, async () => seen(/prefs\.sqlite was unusable .*moved it to .*started empty/), 'the warning');
    await P.find(page, 'Menu/AvatarScreen/Avatar3', 20000);
    assert.equal(await P.pref(page, 'ProfileName'), null, 'the first run again');
    const aside = () => page.evaluate(() => FS.readdir('/data').filter((f) => f.startsWith('prefs.sqlite.corrupt-')));
    const [name] = await aside();
    assert.ok(name, 'the damaged file is kept beside the new store');
    assert.equal(await page.evaluate((n) => FS.readFile('/data/' + n, { encoding: 'utf8' }), name), junk);
    // Kept in IndexedDB too.
    await saved(page);
    await page.reload();
    await page.waitForFunction(() => window.busgameFirstFrameMs !== undefined, null, { timeout: 30000 });
    assert.deepEqual(await aside(), [name]);
  });
});
