// Shared by the browser tests and the page benchmark: a static server of our own on
// 127.0.0.1 and Debian's chromium driven by playwright-core (which never downloads
// a browser).
import { spawn } from 'node:child_process';
import net from 'node:net';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
export const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
// The folders served: the page as players get it and its test build with hooks
// (scripts/web test points these at the published folders it makes).
export const pageDir = process.env.BUSGAME_PAGE_DIR || path.join(root, 'build/web/page');
export const testPageDir = process.env.BUSGAME_TEST_PAGE_DIR || path.join(root, 'build/web/test-page');

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, ms) {
  const until = Date.now() + ms;
  for (;;) {
    const ok = await new Promise((resolve) => {
      const c = net.connect(port, '127.0.0.1', () => { c.end(); resolve(true); });
      c.on('error', () => resolve(false));
    });
    if (ok) return;
    if (Date.now() > until) throw new Error(`static server did not start on port ${port}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Serves `dir`; returns { url, stop }.
export async function startServer(dir = pageDir) {
  const port = await freePort();
  const proc = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', dir],
                     { stdio: 'ignore' });
  await waitForPort(port, 10000);
  return { url: `http://127.0.0.1:${port}/`, stop: () => proc.kill() };
}

export async function launchBrowser() {
  const { chromium } = require('playwright-core');
  return chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true });
}

// A phone held sideways: touch only, three device pixels to a CSS pixel.
export const phone = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// A browser context held like `device` in which nothing leaves this machine: an
// address off `server` (one the game opens) gets a stand-in page.
export async function localContext(browser, server, device = phone) {
  const context = await browser.newContext(device);
  await context.route((url) => !url.href.startsWith(server.url),
                      (route) => route.fulfill({ contentType: 'text/html', body: '<p>away</p>' }));
  return context;
}
