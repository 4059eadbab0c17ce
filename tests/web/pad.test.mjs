// The page on a phone with a game pad and the phone's tilt, both scripted: an init
// script stands in for the browser's Gamepad API (navigator.getGamepads) and for
// the orientation permission and the vibration, and the test sends deviceorientation
// events as a phone turned like a wheel would. The bus is steered both ways and
// stopped with each; pulling the pad out mid-drive lets go of the gas.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { startServer, launchBrowser, localContext, testPageDir } from './support.mjs';
import * as P from './page.mjs';
import { decodePng, share } from './png.mjs';

const BUS = 'Buses/Bus0';

function scriptedDevice() {
  const pad = { connected: false, axes: [0, 0, 0, 0], buttons: new Array(17).fill(0) };
  window.__pad = pad;
  window.__buzz = [];
  window.__asked = 0;
  Object.defineProperty(navigator, 'getGamepads', {
    configurable: true,
    value: () => [pad.connected ? {
      id: 'Scripted pad', index: 0, connected: true, mapping: 'standard', timestamp: performance.now(),
      axes: pad.axes.slice(),
      buttons: pad.buttons.map((v) => ({ pressed: v > 0.5, touched: v > 0, value: v })),
    } : null],
  });
  Object.defineProperty(navigator, 'vibrate', { configurable: true, value: (ms) => { window.__buzz.push(ms); return true; } });
  window.DeviceOrientationEvent.requestPermission = () => { window.__asked++; return Promise.resolve('granted'); };
}

const setPad = (page, change) => page.evaluate((c) => {
  const pad = window.__pad;
  if ('connected' in c) pad.connected = c.connected;
  for (const [i, v] of Object.entries(c.axes || {})) pad.axes[i] = v;
  for (const [i, v] of Object.entries(c.buttons || {})) pad.buttons[i] = v;
}, change);

// The phone flat and turned `degrees` like a wheel (right positive), whichever way
// the screen is turned from portrait.
const tilt = (page, degrees) => page.evaluate((d) => {
  const a = screen.orientation ? screen.orientation.angle : 0;
  const o = a === 90 ? { beta: d, gamma: 0 } : a === 270 ? { beta: -d, gamma: 0 } : a === 180 ? { beta: 0, gamma: -d } : { beta: 0, gamma: d };
  window.dispatchEvent(new DeviceOrientationEvent('deviceorientation', { alpha: 0, ...o, absolute: false }));
}, degrees);

const turn = (a, b) => ((b.yaw - a.yaw + 540) % 360) - 180;

// Holds what `hold` sets up until the bus has turned `degrees` one way or the
// other; answers the signed turn.
async function turnedBy(page, degrees, what) {
  const start = await P.pose(page, BUS);
  const end = Date.now() + 25000;
  for (;;) {
    await page.waitForTimeout(150);
    const d = turn(start, await P.pose(page, BUS));
    if (Math.abs(d) >= degrees) return d;
    if (Date.now() > end) throw new Error(`${what}: the bus turned only ${d.toFixed(1)} degrees`);
  }
}

// Metres a second over a short look.
async function speed(page) {
  const a = await P.pose(page, BUS);
  const t0 = Date.now();
  await page.waitForTimeout(300);
  const b = await P.pose(page, BUS);
  return Math.hypot(b.x - a.x, b.z - a.z) / ((Date.now() - t0) / 1000);
}

async function untilStill(page, what) {
  await P.until(page, async () => (await speed(page)) < 0.3, what, 25000);
}

const gasHeld = async (page) => (await P.controls(page)).some((c) => c.path.endsWith('/Gas') && c.pressed);

test('a scripted pad and the phone\'s tilt each steer the bus both ways and stop it', async () => {
  const server = await startServer(testPageDir);
  const browser = await launchBrowser();
  try {
    const context = await localContext(browser, server);
    await context.addInitScript(scriptedDevice);
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await P.loaded(page, server.url);

    for (const p of ['Menu/AvatarScreen/NextButton', 'Menu/ProfilePages/PlayerPanel/SaveButton',
                     'Menu/ProfilePages/PlayerSelection/SaveButton', 'Menu/ProfilePages/CountryPanel/SaveButton',
                     'Menu/MainMenu/SettingsButton', 'Menu/MainMenu/SettingsPanel/TiltButton'])
      await P.tap(page, p);
    // The tap that turned tilt on asked for the orientation, once.
    await P.until(page, async () => (await P.pref(page, 'TiltSteering')) === 1, 'tilt switched on');
    assert.equal(await page.evaluate(() => window.__asked), 1, 'asked for the orientation from the tap');
    // Vibration off and on again: switched on, it buzzes once.
    await P.tap(page, 'Menu/MainMenu/SettingsPanel/VibrationButton');
    await P.until(page, async () => (await P.pref(page, 'VibrationOff')) === 1, 'vibration switched off');
    await P.tap(page, 'Menu/MainMenu/SettingsPanel/VibrationButton');
    await P.until(page, async () => (await page.evaluate(() => window.__buzz.length)) === 1, 'one buzz');
    for (const p of ['Menu/MainMenu/SettingsPanel/BackButton', 'Menu/MainMenu/PlayButton', 'Menu/Garage/PlayButton',
                     'Menu/ModeSelection/ModePanel/CareerButton', 'Menu/ModeSelection/WeatherPanel/DayButton',
                     'Menu/LevelSelection/DayLevels/Level01', 'HUD/StartObjectivePanel/OkButton', 'HUD/StartButton'])
      await P.tap(page, p);
    await P.until(page, async () => (await P.controls(page)).some((c) => c.path.endsWith('/Gas')), 'the pedals');
    const gas = (await P.controls(page)).find((c) => c.path.endsWith('/Gas'));
    const brake = (await P.controls(page)).find((c) => c.path.endsWith('/Brake'));

    // Tilt: held a little turned when driving starts, that is the centre; the
    // thumb on the gas, the phone turned one way, then the other.
    await tilt(page, 8);
    await page.waitForTimeout(300);
    await P.touches(cdp, 'touchStart', [{ ...P.centre(gas), id: 1 }]);
    await P.until(page, () => gasHeld(page), 'the gas held by the thumb');
    await page.waitForTimeout(1500);
    await tilt(page, 8 + 25);
    const right = await turnedBy(page, 10, 'tilted right');
    await tilt(page, 8 - 25);
    const left = await turnedBy(page, 10, 'tilted left');
    assert.ok(Math.sign(right) === -Math.sign(left), `tilting right turned ${right.toFixed(1)}, left ${left.toFixed(1)}`);
    // Back to the hold: straight on, then the brake stops the bus.
    await tilt(page, 8);
    await P.touches(cdp, 'touchEnd', []);
    await P.touches(cdp, 'touchStart', [{ ...P.centre(brake), id: 2 }]);
    await untilStill(page, 'the bus braked to a stop');
    await P.touches(cdp, 'touchEnd', []);

    // The pad: plugged in mid-level, the right trigger drives, the stick steers.
    await setPad(page, { connected: true, buttons: { 7: 1 } });
    await P.until(page, () => gasHeld(page), 'the gas held by the trigger');
    await page.waitForTimeout(1500);
    // Left first: the tilt left the bus by the right kerb, which the city keeps solid.
    await setPad(page, { axes: { 0: -1 } });
    const padLeft = await turnedBy(page, 10, 'stick left');
    // Rolled to a stop between the two (the brake held at a standstill would back
    // it), so the left turn's swing does not count to the right's.
    await setPad(page, { axes: { 0: 0 }, buttons: { 7: 0 } });
    await untilStill(page, 'the bus rolled to a stop between the turns');
    await setPad(page, { axes: { 0: 1 }, buttons: { 7: 1 } });
    const padRight = await turnedBy(page, 10, 'stick right');
    assert.equal(Math.sign(padRight), Math.sign(right), 'the stick turns right as the tilt does');
    assert.equal(Math.sign(padLeft), -Math.sign(padRight), 'and left the other way');
    // The left trigger brakes it to a stop.
    await setPad(page, { axes: { 0: 0 }, buttons: { 7: 0, 6: 1 } });
    await untilStill(page, 'the bus stopped by the left trigger');
    await setPad(page, { buttons: { 6: 0 } });

    // Pulled out with the trigger squeezed: the gas goes, and the bus rolls to a stop.
    await setPad(page, { buttons: { 7: 1 } });
    await P.until(page, () => gasHeld(page), 'the gas held again');
    await P.until(page, async () => (await speed(page)) > 2, 'the bus under way');
    await setPad(page, { connected: false });
    await P.until(page, async () => !(await gasHeld(page)), 'the gas let go');
    await untilStill(page, 'the bus rolled to a stop with nothing on the gas');
  } finally {
    await browser.close();
    server.stop();
  }
});

test('a phone that refuses its orientation leaves tilt steering off, and says so', async () => {
  const server = await startServer(testPageDir);
  const browser = await launchBrowser();
  try {
    const context = await localContext(browser, server);
    await context.addInitScript(() => {
      window.__asked = 0;
      window.DeviceOrientationEvent.requestPermission = () => { window.__asked++; return Promise.resolve('denied'); };
    });
    const page = await context.newPage();
    await P.loaded(page, server.url);
    for (const p of ['Menu/AvatarScreen/NextButton', 'Menu/ProfilePages/PlayerPanel/SaveButton',
                     'Menu/ProfilePages/PlayerSelection/SaveButton', 'Menu/ProfilePages/CountryPanel/SaveButton',
                     'Menu/MainMenu/SettingsButton'])
      await P.tap(page, p);
    await page.waitForTimeout(500);
    // The notice is a dark strip along the bottom, over the light settings panel.
    const dark = async () => share(decodePng(await page.screenshot()), [0.3, 0.75, 0.7, 0.98],
                                   ([r, g, b]) => r + g + b < 120);
    const before = await dark();
    await P.tap(page, 'Menu/MainMenu/SettingsPanel/TiltButton');
    await P.until(page, async () => (await page.evaluate(() => window.__asked)) === 1, 'asked for the orientation');
    await P.until(page, async () => (await P.pref(page, 'TiltSteering')) === 0, 'tilt switched back off');
    const after = await dark();
    assert.ok(after > before + 0.2, `a notice along the bottom: dark ${before.toFixed(2)} before, ${after.toFixed(2)} after`);
  } finally {
    await browser.close();
    server.stop();
  }
});
