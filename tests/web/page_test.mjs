// The game in a real browser: Debian's chromium, headless, driven through puppeteer-core against
// the built site served on 127.0.0.1. Usage: node page_test.mjs SITE_DIR NODE_FOLDER
// (NODE_FOLDER holds node_modules/puppeteer-core).
import path from 'node:path';
import {damagedModule, editedModule, serveSite} from './site_server.mjs';
import {
  BUTTONS, CONTENT_HEIGHT, MAIN, box, cell, sideX, cellPixels as cellPixelsOf, checks, closePoint, contentPoint, cssPerPoint, expect,
  launch, probe, same, sleep, until,
} from './harness.mjs';

const [site, nodeFolder] = process.argv.slice(2).map(p => path.resolve(p));

// The middle of the side column, in a main window of the given width in points.
const side = width => ({x: sideX(width)});
const {'New Game': NEW_GAME, 'Reset Stats': RESET_STATS, 'About': ABOUT, 'Quit Program': QUIT} = BUTTONS;

const {check, finish} = checks('page');
const shows = (rows, colour) => rows.some(row => row.includes(colour));

const browser = await launch(nodeFolder);
const served = await serveSite(site);

// A page with the probe, at the scale, showing the site; resolves once the main window is there.
// The view is large enough that the window grows to its most, twice its size in points, so that
// it is drawn at a whole scale: 2 pixels per point at ratio 1, 4 at ratio 2 (fit_test.mjs takes
// the fractional ones).
const VIEW = {width: 1400, height: 1000};
async function open(url, {scale = 1, touch = false, query = ''} = {}) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(probe);
  await page.setViewport({...VIEW, deviceScaleFactor: scale, hasTouch: touch});
  page.on('pageerror', e => console.log(`  page error: ${e.message}`));
  await page.goto(url + query);
  await page.waitForSelector('[role=dialog][data-main]', {timeout: 15000});
  await until('the board is drawn', async () => (await page.evaluate(() => probe.puts.length)) > 0);
  return page;
}
const pixels = (page, label, x, y, w, h) => page.evaluate((...a) => probe.pixels(...a), label, x, y, w, h);
// The bar's height in CSS pixels; the window's width in points.
const barOf = async page => { const b = await box(page); return b.height - CONTENT_HEIGHT * cssPerPoint(b); };
const mainWidth = async page => { const b = await box(page); return b.width / cssPerPoint(b); };
// A point of the main window's content, in CSS pixels of the viewport.
const at = (page, point) => contentPoint(page, point);
async function click(page, point) {
  const p = await at(page, point);
  await page.mouse.click(p.x, p.y);
}
const cellPixels = cellPixelsOf;
// The text in an area: its dark pixels cut to their bounding box, so that the same text reads
// the same where a new layout moved it (a won game renames New Game, and the column widens).
function ink(rows) {
  let dark = rows.map(row => row.map(p => ((p >> 16) + ((p >> 8) & 255) + (p & 255)) < 300 ? 1 : 0));
  // The boxes' bevel lines are no text.
  const line = cells => cells.filter(Boolean).length > cells.length * 0.8;
  dark = dark.filter(row => !line(row));
  const columns = dark[0]?.map((_, x) => line(dark.map(row => row[x]))) ?? [];
  dark = dark.map(row => row.filter((_, x) => !columns[x]));
  const used = dark.map(row => row.includes(1));
  const top = used.indexOf(true), bottom = used.lastIndexOf(true);
  if (top < 0) return '';
  let left = Infinity, right = -1;
  for (const row of dark) {
    if (row.includes(1)) left = Math.min(left, row.indexOf(1)), right = Math.max(right, row.lastIndexOf(1));
  }
  return dark.slice(top, bottom + 1).map(row => row.slice(left, right + 1).join('')).join('/');
}
// The text of Player X's score (Player O's is written in words of its own after Reset Stats).
const xScore = async page => {
  const k = cssPerPoint(await box(page));
  return ink(await pixels(page, MAIN, 524 * k, (await barOf(page)) + 150 * k, 96 * k, 90 * k));
};
// The close gadget of a window's bar: the bar's right end, as title_bar.cpp draws it.
async function closeGadget(page, label) {
  const p = await closePoint(page, label);
  await page.mouse.click(p.x, p.y);
}
// Clicks a cell and waits until it no longer shows the empty picture.
async function play(page, row, column, empty) {
  await click(page, cell(row, column));
  await until(`cell ${row},${column} shows a mark`, async () => !same(await cellPixels(page, row, column), empty));
}

const main = await open(served.url);
const empty = await cellPixels(main, 12, 15);
const startX = await xScore(main);

await check('the board shows in a window of the page, centred, with our title bar', async () => {
  const b = await box(main), k = cssPerPoint(b);
  expect(same(await main.evaluate(() => probe.titles()), [MAIN]), 'one window, titled as on the desktop');
  const bar = b.height - CONTENT_HEIGHT * k;
  expect(b.visible && b.width / k > 600 && bar / k >= 16 && bar / k <= 32, `window box ${JSON.stringify(b)}`);
  expect(Math.abs(b.left - (VIEW.width - b.width) / 2) <= 1 && Math.abs(b.top - (VIEW.height - b.height) / 2) <= 1,
         `not centred: ${b.left},${b.top}`);
  expect(same(await cellPixels(main, 0, 1), empty), 'the cells differ from one another');
  expect(new Set(empty.flat()).size >= 2, 'the empty cell shows no picture');
  // The picture's own colours, red and blue each where they belong.
  expect(shows(empty, 0xecdcb0) && shows(empty, 0x8f774c), "the empty cell's colours are not its picture's");
  const ink = (await pixels(main, MAIN, 0, 0, b.width, bar)).flat().filter(p => p < 0x404040);
  expect(ink.length > 50 * k * k, 'the title bar holds no text');
});

await check('the new main window reaches the page whole in one pass, bar and content, every pixel opaque', async () => {
  const b = await box(main);
  const puts = await main.evaluate(() => probe.puts.filter(p => p.main));
  const first = puts.filter(p => p.pass === puts[0].pass);
  let row = 0;
  for (const p of first) if (p.x === 0 && p.width === b.pixelWidth && p.y === row) row += p.height;
  expect(row === b.pixelHeight, `the first pass put ${JSON.stringify(first)} on a canvas of ${b.pixelWidth}x${b.pixelHeight}`);
  expect(await main.evaluate(label => probe.seeThrough(label), MAIN) === 0, 'pixels that are not opaque');
});

await check('5 s idle runs no script', async () => {
  await sleep(500);
  const before = await main.metrics();
  await sleep(5000);
  const after = await main.metrics();
  const script = after.ScriptDuration - before.ScriptDuration;
  const tasks = after.TaskDuration - before.TaskDuration;
  console.log(`     idle 5 s: script ${(script * 1000).toFixed(2)} ms, tasks ${(tasks * 1000).toFixed(2)} ms`);
  expect(script < 0.001, `script ran for ${script * 1000} ms`);
});

let xMark, oMark;
await check('clicks play a match to a win and the result window opens above the board', async () => {
  for (let c = 1; c <= 4; ++c) {
    await play(main, 0, c, empty);
    await play(main, 1, c, empty);
  }
  xMark = await cellPixels(main, 0, 1);
  oMark = await cellPixels(main, 1, 1);
  expect(!same(xMark, oMark), 'both players leave the same mark');
  expect(shows(xMark, 0xc0392b) && shows(oMark, 0x1f5fbf), "the marks' colours are not their pictures'");
  expect(same(await cellPixels(main, 0, 4), xMark) && same(await cellPixels(main, 1, 4), oMark),
         'the players do not take turns');
  expect(!(await box(main, 'Game Completed')), 'four in a row already won');
  await click(main, cell(0, 5));
  await until('the result window', async () => (await box(main, 'Game Completed'))?.visible);
  const b = await box(main), r = await box(main, 'Game Completed');
  expect(r.layer > b.layer, 'the result window is below the board');
  expect(Math.abs(r.left + r.width / 2 - (b.left + b.width / 2)) <= 1 &&
         Math.abs(r.top + r.height / 2 - (b.top + b.height / 2)) <= 1, 'the result window is not centred over the board');
  expect(!same(await xScore(main), startX), "X's win is not counted");
});

await check("the result window's close gadget closes it", async () => {
  await closeGadget(main, 'Game Completed');
  await until('the result window goes', async () => !(await box(main, 'Game Completed')));
  expect(same(await main.evaluate(() => probe.titles()), [MAIN]), 'windows left open');
});

await check('New Game clears the board and keeps the score', async () => {
  const won = await xScore(main);
  await click(main, {...side(await mainWidth(main)), y: NEW_GAME});
  await until('the board is cleared', async () => same(await cellPixels(main, 0, 1), empty));
  expect(same(await cellPixels(main, 1, 1), empty), 'an O is left');
  expect(same(await xScore(main), won), 'the score changed');
});

await check('Reset Stats sets the scores back', async () => {
  await click(main, {...side(await mainWidth(main)), y: RESET_STATS});
  await until("X's score reads 0", async () => same(await xScore(main), startX));
});

await check('About opens above the board, drags by its bar and closes by its gadget', async () => {
  await click(main, {...side(await mainWidth(main)), y: ABOUT});
  await until('the About window', async () => (await box(main, 'About'))?.visible);
  const a = await box(main, 'About');
  expect(a.layer > (await box(main)).layer, 'About is below the board');
  await main.mouse.move(a.left + 40, a.top + 10);
  await main.mouse.down();
  await main.mouse.move(a.left + 10, a.top + 50, {steps: 3});
  await main.mouse.up();
  const moved = await box(main, 'About');
  expect(moved.left === a.left - 30 && moved.top === a.top + 40, `dragged to ${moved.left},${moved.top}`);
  await closeGadget(main, 'About');
  await until('About goes', async () => !(await box(main, 'About')));
});

await check('a press released outside its button does nothing', async () => {
  const p = await at(main, cell(5, 5));
  await main.mouse.move(p.x, p.y);
  await main.mouse.down();
  await main.mouse.move(p.x + 300, p.y + 300);
  await main.mouse.up();
  await sleep(200);
  expect(same(await cellPixels(main, 5, 5), empty), 'the cell took a mark');
});

await check('Quit Program ends the run; the page says so and offers to start again', async () => {
  await click(main, {...side(await mainWidth(main)), y: QUIT});
  await until('the exit status', () => main.evaluate(() => document.body.dataset.exitStatus === '0'));
  expect(same(await main.evaluate(() => probe.titles()), []), 'windows are left');
  expect(await main.evaluate(() => document.body.innerText.includes('The game has ended')), 'no word of the end');
  expect(await main.evaluate(() => !!document.querySelector('.pellmark-ended button')), 'no way to start again');
});

await check('a reload starts a fresh game', async () => {
  await main.evaluate(() => document.querySelector('.pellmark-ended button').click());
  await main.waitForSelector('[role=dialog][data-main]', {timeout: 15000});
  await until('the board is drawn', async () => (await main.evaluate(() => probe.puts.length)) > 0);
  expect(await main.evaluate(() => document.body.dataset.exitStatus === undefined), 'the old status stays');
  expect(same(await cellPixels(main, 0, 1), empty), 'the board is not empty');
  expect(same(await xScore(main), startX), 'the scores are not 0');
});

await check("the main window's close gadget ends the run", async () => {
  await closeGadget(main, MAIN);
  await until('the exit status', () => main.evaluate(() => document.body.dataset.exitStatus === '0'));
});
await main.close();

await check('icons named in the query are read after pellmark.info; unknown or unsafe names stop nothing', async () => {
  const page = await open(served.url, {query: '?icons=not-packed,../etc/passwd&icons=pellmark'});
  const b = await box(page);
  expect(b.visible && b.height - CONTENT_HEIGHT >= 16, `window box ${JSON.stringify(b)}`);
  expect(same(await cellPixels(page, 0, 1), empty), 'the board differs');
  await page.close();
});

await check("pellmark.info's settings are read: HOWMANYTOWIN=3 wins with three", async () => {
  const three = await serveSite(site, {'/pellmark.wasm': editedModule(site, 'HOWMANYTOWIN=5', 'HOWMANYTOWIN=3')});
  try {
    const page = await open(three.url);
    for (let c = 1; c <= 2; ++c) {
      await play(page, 0, c, empty);
      await play(page, 1, c, empty);
    }
    expect(!(await box(page, 'Game Completed')), 'two in a row already won');
    await click(page, cell(0, 3));
    await until('the result window', async () => (await box(page, 'Game Completed'))?.visible);
    await page.close();
  } finally {
    await three.close();
  }
});

await check('a tap places a mark', async () => {
  const page = await open(served.url, {touch: true});
  const p = await at(page, cell(3, 3));
  await page.touchscreen.tap(p.x, p.y);
  await until('the tapped cell shows X', async () => same(await cellPixels(page, 3, 3), xMark));
  await page.close();
});

// A tap is one click, at once: the browser's double-tap wait (300 ms where a page can be zoomed
// by a double tap) would show as a late put, and a tap taken twice as an O on the next cell.
await check('a tap is one click with no delay; no double-tap zoom and no selection on the page', async () => {
  const page = await open(served.url, {touch: true});
  for (const [row, column, mark] of [[6, 6, xMark], [6, 7, oMark]]) {
    const p = await at(page, cell(row, column));
    await page.touchscreen.tap(p.x, p.y);
    await until(`the tapped cell ${row},${column} shows its mark`,
                async () => same(await cellPixels(page, row, column), mark));
    const late = await page.evaluate(() => {
      const up = probe.ups[probe.ups.length - 1];
      return probe.puts.find(put => put.main && put.time >= up).time - up;
    });
    expect(late < 50, `the mark came ${late.toFixed(1)} ms after the finger left`);
  }
  const style = await page.evaluate(() => {
    const of = e => getComputedStyle(e);
    return {page: of(document.documentElement).touchAction, windows: of(document.querySelector('.pellmark-window')).touchAction,
            select: of(document.body).userSelect || of(document.body).webkitUserSelect};
  });
  expect(same(style, {page: 'manipulation', windows: 'none', select: 'none'}), `styles ${JSON.stringify(style)}`);
  await page.close();
});

await check('at device scale 2 the cells are drawn at twice the size', async () => {
  const page = await open(served.url, {scale: 2});
  const b = await box(page);
  expect(b.pixelWidth === 2 * b.width && b.pixelHeight === 2 * b.height, `canvas ${JSON.stringify(b)}`);
  const big = await cellPixels(page, 12, 15);
  expect(big.length === 2 * empty.length && big.every((row, y) => row.every((p, x) => p === empty[y >> 1][x >> 1])),
         'the empty cell is not the picture enlarged two times');
  await play(page, 0, 1, big);
  const mark = await cellPixels(page, 0, 1);
  expect(mark.every((row, y) => row.every((p, x) => p === xMark[y >> 1][x >> 1])), 'the X is not enlarged two times');
  await page.close();
});

// Emulation changes the ratio without the media query's change (chromium fires none for it), so
// the view is resized as a zoom resizes it.
await check('a zoom to another pixel ratio draws the windows again at the new scale', async () => {
  const page = await open(served.url);
  const session = await page.createCDPSession();
  await session.send('Emulation.setDeviceMetricsOverride',
                     {width: VIEW.width - 10, height: VIEW.height, deviceScaleFactor: 2, mobile: false});
  const width = (await box(page)).width;
  await until('the canvas at scale 2', async () => (await box(page))?.pixelWidth === 2 * width);
  await until('the cells at scale 2', async () => {
    const big = await cellPixels(page, 12, 15);
    return big.length === 2 * empty.length && big.every((row, y) => row.every((p, x) => p === empty[y >> 1][x >> 1]));
  });
  await page.close();
});

await check('a server that calls the module by another type still starts the game', async () => {
  const plain = await serveSite(site, {}, {'.wasm': 'application/octet-stream'});
  try {
    const page = await open(plain.url);
    expect(same(await cellPixels(page, 12, 15), empty), 'the board differs');
    await page.close();
  } finally {
    await plain.close();
  }
});

await check('a damaged picture shows the outline and the game goes on', async () => {
  const damaged = await serveSite(site, {'/pellmark.wasm': damagedModule(site, 'gfx/0.gif')});
  try {
    const page = await open(damaged.url);
    const outline = await cellPixels(page, 12, 15);
    const middle = outline.length >> 1;
    expect(outline[0][0] === 0x666666 && outline[middle][middle] === 0xaaaaaa,
           `no outline: ${outline[0][0].toString(16)}, ${outline[middle][middle].toString(16)}`);
    await play(page, 0, 1, outline);
    expect(same(await cellPixels(page, 0, 1), xMark), 'the X is not drawn');
    await page.close();
  } finally {
    await damaged.close();
  }
});

await check('a browser without WebAssembly is told so, with status 20', async () => {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
  await page.goto(served.url);
  await until('the exit status', () => page.evaluate(() => document.body.dataset.exitStatus === '20'));
  expect(await page.evaluate(() => document.body.innerText.includes('WebAssembly')), 'no sentence');
  await page.close();
});

await check('a browser without WebAssembly\'s vector instructions is told so, with status 20', async () => {
  const page = await browser.newPage();
  // Such a browser refuses any module that holds them: here, every module.
  await page.evaluateOnNewDocument(() => { WebAssembly.validate = () => false; });
  await page.goto(served.url);
  await until('the exit status', () => page.evaluate(() => document.body.dataset.exitStatus === '20'));
  expect(await page.evaluate(() => document.body.innerText.includes('vector instructions')), 'no sentence');
  await page.close();
});

await browser.close();
await served.close();
finish();
