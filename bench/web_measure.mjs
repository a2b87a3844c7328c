// Measures the page build in headless chromium: the site's gzip sizes (everything the page
// loads, the service worker, manifest and icons among it), the first complete board against
// the floor page (bench/floor_page.c) on a desktop view and on a phone's, the first board on a
// CPU slowed six times against full speed, a click's release to the presented mark at the
// fitted scale on a 4K screen, and what runs while nobody touches the page; for the first boards,
// also when the module's last byte came, when the page was parsed and when the first pixels were put.
// Usage: node web_measure.mjs SITE FLOOR NODE_FOLDER [ROUNDS]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {createRequire} from 'node:module';
import {fileURLToPath} from 'node:url';
import {serveSite} from '../tests/web/site_server.mjs';
import {CONTENT_HEIGHT, cell} from '../tests/web/geometry.mjs';

const [site, floor, nodeFolder] = process.argv.slice(2, 5).map(p => path.resolve(p));
const rounds = Number(process.argv[5] || 7);
const puppeteer = createRequire(path.join(nodeFolder, 'package.json'))('puppeteer-core');
const here = path.dirname(fileURLToPath(import.meta.url));
const probe = fs.readFileSync(path.join(here, '../tests/web/page_probe.js'), 'utf8');
const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = ms => new Promise(r => setTimeout(r, ms));
const kib = bytes => `${(bytes / 1024).toFixed(1)} KiB`;
const range = values => `${Math.min(...values).toFixed(1)}-${Math.max(...values).toFixed(1)}`;

// Sizes: each file of the site gzipped at the highest level, and all of them.
let total = 0;
for (const name of fs.readdirSync(site).sort()) {
  const size = zlib.gzipSync(fs.readFileSync(path.join(site, name)), {level: 9}).length;
  total += size;
  console.log(`gzip ${name.padEnd(22)} ${kib(size)}`);
}
console.log(`gzip whole site              ${kib(total)} (target <= 1024 KiB, aim <= 100 KiB)`);

const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true,
                                        args: ['--no-sandbox', '--disable-gpu']});
const game = await serveSite(site);
const floorSite = await serveSite(floor);

const DESKTOP = {width: 800, height: 600};
const PHONE = {width: 360, height: 640, deviceScaleFactor: 3, isMobile: true, hasTouch: true};

// Milliseconds from the start of navigation to the first put that completes a canvas (its last
// row, and at least half its rows): for the game the main window's whole content, the complete
// board; for the floor its one canvas. A fresh browser context each time: no cache, no worker.
async function firstFull(url, viewport, cpu = 1) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(probe);
  await page.evaluateOnNewDocument(() => {
    const put = CanvasRenderingContext2D.prototype.putImageData;
    window.fullAt = null;
    CanvasRenderingContext2D.prototype.putImageData = function (image, dx, dy, sx = 0, sy = 0, sw, sh = image.height) {
      put.apply(this, arguments);
      window.firstPutAt ??= performance.now();
      const rows = arguments.length >= 7 ? sh : image.height;
      const top = dy + (arguments.length >= 7 ? sy : 0);
      if (window.fullAt === null && top + rows >= this.canvas.height && rows >= this.canvas.height / 2)
        window.fullAt = performance.now();
    };
  });
  await page.setViewport(viewport);
  if (cpu !== 1) await (await page.createCDPSession()).send('Emulation.setCPUThrottlingRate', {rate: cpu});
  await page.goto(url);
  await page.waitForFunction(() => window.fullAt !== null, {timeout: 60000});
  const at = await page.evaluate(() => window.fullAt);
  // Where the time went, from what the browser records anyway (nothing of it is timed above):
  // the module's last byte from the network, the end of the page's parsing, the first put.
  const parts = await page.evaluate(() => {
    const module = performance.getEntriesByType('resource').find(e => e.name.endsWith('.wasm'));
    return [module ? module.responseEnd : NaN, performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd,
            window.firstPutAt ?? NaN];
  });
  breakdown.push({url, viewport, cpu, parts, at});
  await context.close();
  return at;
}
const breakdown = [];

// Each round loads every page once, in an order that turns by one each round, so that none
// always follows the same other's teardown; a moment between loads lets that teardown end.
const loads = {
  board: () => firstFull(game.url, DESKTOP),
  floor: () => firstFull(floorSite.url + 'floor.html', DESKTOP),
  phoneBoard: () => firstFull(game.url, PHONE),
  phoneFloor: () => firstFull(floorSite.url + 'floor.html', PHONE),
  slowBoard: () => firstFull(game.url, DESKTOP, 6),
};
const times = Object.fromEntries(Object.keys(loads).map(k => [k, []]));
const names = Object.keys(loads);
for (let r = 0; r < rounds; ++r) {
  for (let i = 0; i < names.length; ++i) {
    const name = names[(i + r) % names.length];
    await sleep(200);
    times[name].push(await loads[name]());
  }
}
const perRound = (a, b) => median(times[a].map((t, i) => t / times[b][i]));
const line = (label, name) => console.log(`${label.padEnd(30)} ${median(times[name]).toFixed(1)} ms (range ${range(times[name])})`);
line('first complete board, 800x600', 'board');
line('floor page, 800x600', 'floor');
console.log(`ratio                          ${(median(times.board) / median(times.floor)).toFixed(2)} of the medians, ` +
            `${perRound('board', 'floor').toFixed(2)} per round (median); target <= 1.5`);
line('first complete board, phone', 'phoneBoard');
line('floor page, phone', 'phoneFloor');
console.log(`ratio                          ${(median(times.phoneBoard) / median(times.phoneFloor)).toFixed(2)} of the medians, ` +
            `${perRound('phoneBoard', 'phoneFloor').toFixed(2)} per round (median); target <= 1.5`);
line('first board, CPU slowed 6x', 'slowBoard');
console.log(`ratio to full speed            ${(median(times.slowBoard) / median(times.board)).toFixed(2)} of the medians, ` +
            `${perRound('slowBoard', 'board').toFixed(2)} per round (median); target <= 7`);
// The medians of each load's parts: when the module's last byte came, when the page was parsed,
// when the first pixels and the whole board were put.
for (const [label, name] of [['800x600', 'board'], ['phone', 'phoneBoard'], ['slowed 6x', 'slowBoard'], ['floor 800x600', 'floor']]) {
  const url = name === 'floor' ? floorSite.url + 'floor.html' : game.url;
  const viewport = name.startsWith('phone') ? PHONE : DESKTOP, cpu = name === 'slowBoard' ? 6 : 1;
  const mine = breakdown.filter(b => b.url === url && b.viewport === viewport && b.cpu === cpu);
  const part = i => median(mine.map(b => b.parts[i])).toFixed(1);
  console.log(`  ${label.padEnd(14)} module's last byte ${part(0)} ms, parsed ${part(1)}, first put ${part(2)}, ` +
              `whole board ${median(mine.map(b => b.at)).toFixed(1)}`);
}

// A start of the installed page: a second load, its files from the service worker's cache, the
// first load's worker having taken over (five loads, each in a fresh context; against the
// floor's first load above, for scale).
const fromWorker = [];
for (let r = 0; r < 5; ++r) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    const put = CanvasRenderingContext2D.prototype.putImageData;
    window.fullAt = null;
    CanvasRenderingContext2D.prototype.putImageData = function (image, dx, dy, sx = 0, sy = 0, sw, sh = image.height) {
      put.apply(this, arguments);
      const rows = arguments.length >= 7 ? sh : image.height, top = dy + (arguments.length >= 7 ? sy : 0);
      if (window.fullAt === null && top + rows >= this.canvas.height && rows >= this.canvas.height / 2)
        window.fullAt = performance.now();
    };
  });
  await page.setViewport(DESKTOP);
  await page.goto(game.url);
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, {timeout: 30000});
  await sleep(200);
  await page.reload();
  await page.waitForFunction(() => window.fullAt !== null, {timeout: 15000});
  fromWorker.push(await page.evaluate(() => window.fullAt));
  await context.close();
}
console.log(`first board from the worker     ${median(fromWorker).toFixed(1)} ms (range ${range(fromWorker)}), ` +
            `${(median(fromWorker) / median(times.floor)).toFixed(2)} x the floor's first load`);

// A click's release to the presented mark: the first put on the main window after the release,
// at the scale the page fits the board to on a 4K screen (ratio 1: 2 px per point; ratio 2:
// 4 px per point).
for (const screen of [{width: 3840, height: 2160, deviceScaleFactor: 1}, {width: 1920, height: 1080, deviceScaleFactor: 2}]) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(probe);
  await page.setViewport(screen);
  await page.goto(game.url);
  await page.waitForSelector('[role=dialog][data-main]');
  await sleep(300);
  const b = await page.evaluate(() => probe.box(null));
  const k = b.pointScale / b.scale;
  const latencies = [];
  for (let c = 1; c <= 4; ++c) {
    for (const row of [5, 6]) {
      await page.mouse.click(b.left + cell(row, c).x * k, b.top + b.height - (CONTENT_HEIGHT - cell(row, c).y) * k);
      await sleep(100);
      latencies.push(await page.evaluate(() => {
        const up = probe.ups[probe.ups.length - 1];
        const put = probe.puts.find(p => p.main && p.time >= up);
        return put ? put.time - up : Infinity;
      }));
    }
  }
  console.log(`release to presented mark, 4K at ${screen.deviceScaleFactor} (${b.pointScale} px/pt): ` +
              `median ${median(latencies).toFixed(2)} ms, max ${Math.max(...latencies).toFixed(2)} ms (target <= 16)`);
  if (screen.deviceScaleFactor === 1) {
    await sleep(500);
    const before = await page.metrics();
    await sleep(5000);
    const after = await page.metrics();
    console.log(`idle 5 s: script ${((after.ScriptDuration - before.ScriptDuration) * 1000).toFixed(2)} ms, ` +
                `tasks ${((after.TaskDuration - before.TaskDuration) * 1000).toFixed(2)} ms`);
  }
  await page.close();
}

await browser.close();
await game.close();
await floorSite.close();
