// Reading and touching the test build of the page, as a finger would.
export async function controls(page) {
  return JSON.parse(await page.evaluate(() => Module.ccall('busgame_test_controls', 'string', [], [])));
}
export async function pref(page, key) {
  return JSON.parse(await page.evaluate((k) => Module.ccall('busgame_test_pref', 'string', ['string'], [k]), key));
}
export async function pose(page, path) {
  return JSON.parse(await page.evaluate((p) => Module.ccall('busgame_test_pose', 'string', ['string'], [p]), path));
}
export async function scene(page) {
  return page.evaluate(() => Module.ccall('busgame_test_scene', 'number', [], []));
}

// Waits until the game has drawn its first frame.
export async function loaded(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.busgameFirstFrameMs !== undefined, null, { timeout: 30000 });
}

// The control at `path` once it is drawn and can be reached: its rect in CSS pixels.
export async function find(page, path, timeout = 15000) {
  const until = Date.now() + timeout;
  for (;;) {
    const c = (await controls(page)).find((q) => q.path === path);
    if (c) return c;
    if (Date.now() > until) {
      const seen = (await controls(page)).map((q) => q.path).join('\n  ');
      throw new Error(`${path} is not on screen; these are:\n  ${seen}`);
    }
    await page.waitForTimeout(100);
  }
}

export const centre = (c) => ({ x: c.x + c.w / 2, y: c.y + c.h / 2 });

export async function hit(page, x, y) {
  return page.evaluate(([px, py]) => Module.ccall('busgame_test_hit', 'string', ['number', 'number'], [px, py]), [x, y]);
}

// Taps the control at `path` once a finger on its centre would reach it (not a
// panel still sliding away above it).
export async function tap(page, path) {
  const end = Date.now() + 15000;
  for (;;) {
    const c = centre(await find(page, path));
    if ((await hit(page, c.x, c.y)) === path) {
      await page.touchscreen.tap(c.x, c.y);
      await page.waitForTimeout(100);
      return;
    }
    if (Date.now() > end) throw new Error(`${path} is drawn but covered by ${await hit(page, c.x, c.y) || 'a panel'}`);
    await page.waitForTimeout(100);
  }
}

export async function until(page, fn, what, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await fn()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await page.waitForTimeout(100);
  }
}

// Several fingers at once through Chromium's touch events: `points` is a list of
// {x, y, id}; type is touchStart, touchMove or touchEnd.
export async function touches(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 4, radiusY: 4, force: 1 })),
  });
}

// Clicks the control at `path` with the mouse once it can be reached.
export async function click(page, path, timeout = 15000) {
  const c = centre(await find(page, path, timeout));
  await until(page, async () => (await hit(page, c.x, c.y)) === path, `${path} within reach`);
  await page.mouse.click(c.x, c.y);
}

// A new player's shortest way by taps from the splash into day level 1, driving:
// the first-run pages kept as they come, the menus, the objective and the engine.
export async function intoDayLevel1(page) {
  for (const p of ['Menu/AvatarScreen/Avatar1', 'Menu/AvatarScreen/NextButton',
                   'Menu/ProfilePages/PlayerPanel/SaveButton', 'Menu/ProfilePages/PlayerSelection/SaveButton',
                   'Menu/ProfilePages/CountryPanel/SaveButton', 'Menu/MainMenu/PlayButton', 'Menu/Garage/PlayButton',
                   'Menu/ModeSelection/ModePanel/CareerButton', 'Menu/ModeSelection/WeatherPanel/DayButton',
                   'Menu/LevelSelection/DayLevels/Level01', 'HUD/StartObjectivePanel/OkButton', 'HUD/StartButton'])
    await tap(page, p);
  await until(page, async () => (await controls(page)).some((c) => c.path.endsWith('/Gas')), 'the pedals');
}

// The first run from the player page's Save on, as the tests keep it: the second
// picture, Japan, and on to the main menu.
export async function finishFirstRun(page) {
  for (const p of ['Menu/ProfilePages/PlayerPanel/SaveButton', 'Menu/ProfilePages/PlayerSelection/Picture2',
                   'Menu/ProfilePages/PlayerSelection/SaveButton', 'Menu/ProfilePages/CountryPanel/Japan',
                   'Menu/ProfilePages/CountryPanel/SaveButton'])
    await tap(page, p);
  await find(page, 'Menu/MainMenu/PlayButton');
}
