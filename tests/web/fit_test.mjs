// The page on phones, tablets and large screens: the main window fitted to the view at the exact
// pixel ratio, fitted again when the view changes, and a whole game played by taps on a phone.
// Usage: node fit_test.mjs SITE_DIR NODE_FOLDER
import path from 'node:path';
import {createRequire} from 'node:module';
import {serveSite} from './site_server.mjs';
import {BUTTONS, COLUMNS, CONTENT_HEIGHT, MAIN, ROWS, boardShown, box, cell, cellBox, cellPixels, checks, closeGadgetBox, closePoint, contentPoint,
        cssPerPoint, expect, markIn, probe, same, sideX, until} from './harness.mjs';

const [site, nodeFolder] = process.argv.slice(2).map(p => path.resolve(p));
const {check, finish} = checks('fit');
const served = await serveSite(site);
// A browser whose screen has the ratio, as a phone's has: chromium's emulated ratio lays pages
// out alike, but reports the canvases' device-pixel boxes at the screen's own ratio. One per
// ratio, kept for the run.
const puppeteer = createRequire(path.join(nodeFolder, 'package.json'))('puppeteer-core');
const browsers = new Map();
async function browserAt(ratio) {
  if (!browsers.has(ratio)) {
    browsers.set(ratio, await puppeteer.launch({
      executablePath: '/usr/bin/chromium', headless: true,
      args: ['--no-sandbox', '--disable-gpu', '--font-render-hinting=none', `--force-device-scale-factor=${ratio}`],
    }));
  }
  return browsers.get(ratio);
}

const MARGIN = 8;       // CSS pixels the page keeps free around the main window
const GROWTH = 2;       // at most twice the size in points
const RESULT = 'Game Completed';

async function open({width, height, ratio, touch = false}) {
  const page = await (await browserAt(ratio)).newPage();
  await page.evaluateOnNewDocument(probe);
  await page.setViewport({width, height, deviceScaleFactor: 0, hasTouch: touch, isMobile: touch});
  page.on('pageerror', e => console.log(`  page error: ${e.message}`));
  await page.goto(served.url);
  await boardShown(page);
  return page;
}
// The next frame and the one after it: what a change did within a frame is on the page by then.
const frames = page => page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
const viewOf = page => page.evaluate(() => ({width: document.documentElement.clientWidth,
                                            height: document.documentElement.clientHeight,
                                            ratio: devicePixelRatio}));
const inside = (b, view) => b.left >= 0 && b.top >= 0 && b.left + b.width <= view.width + 0.01 &&
                            b.top + b.height <= view.height + 0.01;
const centred = (b, view) => Math.abs(b.left + b.width / 2 - view.width / 2) <= 1 &&
                             Math.abs(b.top + b.height / 2 - view.height / 2) <= 1;
const centredOver = (d, b) => Math.abs(d.left + d.width / 2 - (b.left + b.width / 2)) <= 1 &&
                              Math.abs(d.top + d.height / 2 - (b.top + b.height / 2)) <= 1;
// The canvas's backing store is its CSS box times the ratio, on whole device pixels (within the
// 1/64 CSS pixel that layout counts in), and the browser lays it out at that size in device
// pixels (ResizeObserver's device-pixel box; only where the screen has the ratio, not where it
// is emulated).
function exact(b, ratio, emulated = false) {
  const near = (a, c) => Math.abs(a - c) <= ratio / 64 + 1e-6;
  return near(b.width * ratio, b.pixelWidth) && near(b.height * ratio, b.pixelHeight) &&
         near(b.left * ratio, Math.round(b.left * ratio)) && near(b.top * ratio, Math.round(b.top * ratio)) &&
         (emulated || b.deviceBox === `${b.pixelWidth}x${b.pixelHeight}`);
}
// The scale the window is drawn at, and whether one step more would still fit the view, by width
// and by height; its points from its pixels.
function fitOf(b, view) {
  const scale = Math.round(b.pointScale * 120), ratio = view.ratio;
  const points = {width: Math.round(b.pixelWidth / b.pointScale), height: CONTENT_HEIGHT};
  const barPoints = b.bar / b.barScale;
  const next = scale + 1, edge = p => Math.floor((p * next + 60) / 120);
  const room = {width: (view.width - 2 * MARGIN) * ratio, height: (view.height - 2 * MARGIN) * ratio};
  const barNext = barPoints * Math.max(1, Math.round(next / 120));
  return {scale, widthStops: edge(points.width) > Math.floor(room.width) + 0.5,
          heightStops: edge(points.height) + barNext > Math.floor(room.height) + 0.5,
          capped: scale >= Math.min(GROWTH * Math.round(ratio * 120), 480)};
}
async function tapOrClick(page, touch, p, view) {
  expect(p.x >= 0 && p.y >= 0 && p.x < view.width && p.y < view.height, `${p.x},${p.y} is outside the view`);
  if (touch) await page.touchscreen.tap(p.x, p.y);
  else await page.mouse.click(p.x, p.y);
}
async function play(page, row, column, touch, view) {
  const before = await cellPixels(page, row, column);
  await tapOrClick(page, touch, await contentPoint(page, cell(row, column)), view);
  await until(`cell ${row},${column} shows a mark`, async () => !same(await cellPixels(page, row, column), before));
}
const pressButton = async (page, name, touch, view) => {
  const b = await box(page), k = cssPerPoint(b);
  await tapOrClick(page, touch, await contentPoint(page, {x: sideX(b.width / k), y: BUTTONS[name]}), view);
};

const VIEWS = [
  {width: 360, height: 640, ratio: 3, touch: true, limit: 'width'},
  {width: 640, height: 360, ratio: 3, limit: 'height'},
  {width: 390, height: 844, ratio: 3, limit: 'width'},
  {width: 844, height: 390, ratio: 3, limit: 'height'},
  {width: 412, height: 915, ratio: 2.625, limit: 'width'},
  {width: 768, height: 1024, ratio: 2, limit: 'width'},
  {width: 1024, height: 600, ratio: 1, limit: 'height'},
  {width: 1280, height: 720, ratio: 1.5, limit: 'height'},
  {width: 1280, height: 720, ratio: 2.25, limit: 'height'},
  {width: 3840, height: 2160, ratio: 1, limit: 'growth'},
  // A tablet's 213 dpi: 159.75 120ths, which the program must take as 160 (rounded, not cut).
  {width: 1600, height: 1200, ratio: 1.33125, limit: 'growth'},
];
const sizes = [];
for (const v of VIEWS) {
  await check(`${v.width}x${v.height} at ${v.ratio}${v.touch ? ' by touch' : ''}: fitted by its ${v.limit}, whole, ` +
              'at the exact ratio, and a move in its far corner plays', async () => {
    const page = await open(v);
    try {
      const view = await viewOf(page);
      // The browser keeps the ratio in single precision.
      expect(view.width === v.width && view.height === v.height && view.ratio === Math.fround(v.ratio),
             `view ${JSON.stringify(view)}`);
      const b = await box(page);
      expect(inside(b, view), `the main window ${JSON.stringify(b)} is not inside`);
      expect(centred(b, view), `the main window is not centred: ${b.left},${b.top}`);
      expect(exact(b, v.ratio), `backing store ${b.pixelWidth}x${b.pixelHeight} (laid out ${b.deviceBox}) for a box of ` +
             `${b.width}x${b.height} at ${b.left},${b.top}`);
      const f = fitOf(b, view);
      const limit = f.capped ? 'growth' : f.widthStops ? 'width' : f.heightStops ? 'height' : 'none';
      expect(limit === v.limit, `scale ${f.scale / 120} is limited by ${limit}`);
      // Every cell and every button of the side column inside the view.
      const k = cssPerPoint(b);
      for (let row = 0; row < ROWS; ++row) {
        for (let column = 1; column <= COLUMNS; ++column) {
          const cb = cellBox(row, column), c = await contentPoint(page, {x: cb.left, y: cb.top});
          expect(inside({left: c.x, top: c.y, width: cb.width * k, height: cb.height * k}, view), `cell ${row},${column} is outside`);
        }
      }
      for (const [name, y] of Object.entries(BUTTONS)) {
        const c = await contentPoint(page, {x: sideX(b.width / k), y});
        expect(inside({left: c.x - 40 * k, top: c.y - 8 * k, width: 80 * k, height: 16 * k}, view), `${name} is outside`);
      }
      const gadget = await closeGadgetBox(page, MAIN);
      // A finger's bar: on a touch screen our bar is at least 24 CSS pixels tall.
      if (v.touch) expect(b.bar / v.ratio >= 24, `a bar of ${b.bar / v.ratio} CSS pixels on a touch screen`);
      sizes.push(`${v.width}x${v.height}@${v.ratio}: scale ${(f.scale / 120).toFixed(3)} px/pt = ` +
                 `${(k).toFixed(3)} CSS px/pt, cell ${(32 * k).toFixed(1)}, bar ${(b.bar / v.ratio).toFixed(1)}, ` +
                 `close gadget ${gadget.width.toFixed(1)} CSS px`);
      const neighbours = async () => [await cellPixels(page, 12, 14), await cellPixels(page, 11, 15)];
      const before = await neighbours();
      await play(page, 12, 15, v.touch, view);
      expect(same(await neighbours(), before), 'a neighbour took the mark');
    } finally {
      await page.close();
    }
  });
}
console.log(sizes.map(s => `     ${s}`).join('\n'));

await check('fitted again, inside and centred within a frame, with Game Completed open: ' +
            '1024x600, 1600x900, 360x640, 640x360, and a zoom', async () => {
  const page = await open({width: 1024, height: 600, ratio: 1});
  for (let c = 1; c <= 4; ++c) {
    await play(page, 0, c, false, await viewOf(page));
    await play(page, 1, c, false, await viewOf(page));
  }
  await play(page, 0, 5, false, await viewOf(page));
  await until('the result window', async () => (await box(page, RESULT))?.visible);
  const steps = [
    {width: 1600, height: 900, ratio: 1},
    {width: 360, height: 640, ratio: 3},
    {width: 640, height: 360, ratio: 3},
    {width: 1024, height: 600, ratio: 1},
  ];
  // The ratio emulated (a change of screen), without the page's reload that a change to touch
  // would bring.
  const session = await page.createCDPSession();
  for (const step of steps) {
    await session.send('Emulation.setDeviceMetricsOverride',
                       {width: step.width, height: step.height, deviceScaleFactor: step.ratio, mobile: false});
    await frames(page);
    const view = await viewOf(page), b = await box(page), r = await box(page, RESULT);
    const name = `${step.width}x${step.height}@${step.ratio}`;
    expect(inside(b, view) && centred(b, view), `${name}: the main window ${JSON.stringify(b)} is not inside and centred`);
    expect(r && inside(r, view) && centredOver(r, b), `${name}: the result ${JSON.stringify(r)} is not inside over the board`);
    expect(exact(b, step.ratio, step.ratio !== 1) && exact(r, step.ratio, step.ratio !== 1), `${name}: a canvas is resampled`);
  }
  // A zoom to 125 %: the view shrinks by as much as the ratio grows.
  await session.send('Emulation.setDeviceMetricsOverride', {width: 819, height: 480, deviceScaleFactor: 1.25, mobile: false});
  await frames(page);
  const view = await viewOf(page), b = await box(page), r = await box(page, RESULT);
  expect(view.ratio === 1.25, `ratio ${view.ratio}`);
  expect(inside(b, view) && centred(b, view), `zoomed: the main window ${JSON.stringify(b)} is not inside and centred`);
  expect(inside(r, view) && centredOver(r, b), `zoomed: the result ${JSON.stringify(r)} is not inside over the board`);
  expect(exact(b, 1.25, true) && exact(r, 1.25, true), `zoomed: a canvas is resampled ${JSON.stringify(b)}`);
  await session.send('Emulation.clearDeviceMetricsOverride');
  await page.close();
});

await check('a dialog the player moved stays where it is while inside, and comes back in when not', async () => {
  const page = await open({width: 1600, height: 900, ratio: 1});
  await pressButton(page, 'About', false, await viewOf(page));
  await until('the About window', async () => (await box(page, 'About'))?.visible);
  const a = await box(page, 'About');
  await page.mouse.move(a.left + 20, a.top + 8);
  await page.mouse.down();
  await page.mouse.move(1500 - a.width, 60, {steps: 4});
  await page.mouse.up();
  const moved = await box(page, 'About');
  await page.setViewport({width: 1500, height: 880, deviceScaleFactor: 1});
  await frames(page);
  const kept = await box(page, 'About');
  expect(kept.left === moved.left && kept.top === moved.top,
         `moved from ${moved.left},${moved.top} to ${kept.left},${kept.top}`);
  await page.setViewport({width: 800, height: 600, deviceScaleFactor: 1});
  await frames(page);
  const back = await box(page, 'About'), view = await viewOf(page);
  expect(inside(back, view), `About ${JSON.stringify(back)} is not back inside`);
  await page.close();
});

await check('a match by taps on a 360x640 phone: a win, the result closed by its gadget, New Game, About and ' +
            'Quit Program, every tap inside the view', async () => {
  const v = {width: 360, height: 640, ratio: 3, touch: true};
  const page = await open(v);
  const view = await viewOf(page);
  for (let c = 3; c <= 6; ++c) {
    await play(page, 7, c, true, view);
    await play(page, 8, c, true, view);
    expect(await markIn(page, 7, c) === 'X' && await markIn(page, 8, c) === 'O', `the marks of column ${c}`);
  }
  expect(!(await box(page, RESULT)), 'four in a row already won');
  await play(page, 7, 7, true, view);
  await until('the result window', async () => (await box(page, RESULT))?.visible);
  expect(inside(await box(page, RESULT), view), 'the result window is not inside');
  await tapOrClick(page, true, await closePoint(page, RESULT), view);
  await until('the result window goes', async () => !(await box(page, RESULT)));
  await pressButton(page, 'New Game', true, view);
  await until('the board is cleared', async () => {
    for (const [row, column] of [[7, 3], [7, 7], [8, 3], [8, 6]]) if (await markIn(page, row, column)) return false;
    return true;
  });
  await pressButton(page, 'About', true, view);
  await until('the About window', async () => (await box(page, 'About'))?.visible);
  // A finger beside the drawn gadget, on the bar's right end, closes it too.
  const a = await box(page, 'About'), g = await closeGadgetBox(page, 'About');
  expect(inside(a, view), 'About is not inside');
  await tapOrClick(page, true, {x: g.left - 6, y: a.top + a.bar / v.ratio / 2}, view);
  await until('About goes', async () => !(await box(page, 'About')));
  await pressButton(page, 'Quit Program', true, view);
  await until('the exit status', () => page.evaluate(() => document.body.dataset.exitStatus === '0'));
  await page.close();
});

for (const browser of browsers.values()) await browser.close();
await served.close();
finish();
