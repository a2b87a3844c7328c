// Measures the page build in headless chromium: the site's gzip sizes, the first complete board
// against the floor page (bench/floor_page.c), a click's release to the presented mark, and what
// runs while nobody touches the page. Usage: node web_measure.mjs SITE FLOOR NODE_FOLDER [ROUNDS]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {createRequire} from 'node:module';
import {fileURLToPath} from 'node:url';
import {serveSite} from '../tests/web/site_server.mjs';

const [site, floor, nodeFolder] = process.argv.slice(2, 5).map(p => path.resolve(p));
const rounds = Number(process.argv[5] || 7);
const puppeteer = createRequire(path.join(nodeFolder, 'package.json'))('puppeteer-core');
const here = path.dirname(fileURLToPath(import.meta.url));
const probe = fs.readFileSync(path.join(here, '../tests/web/page_probe.js'), 'utf8');
const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = ms => new Promise(r => setTimeout(r, ms));
const kib = bytes => `${(bytes / 1024).toFixed(1)} KiB`;

// Sizes: each file of the site gzipped at the highest level, and all of them.
let total = 0;
for (const name of fs.readdirSync(site).sort()) {
  const size = zlib.gzipSync(fs.readFileSync(path.join(site, name)), {level: 9}).length;
  total += size;
  console.log(`gzip ${name.padEnd(14)} ${kib(size)}`);
}
console.log(`gzip whole site      ${kib(total)} (target <= 1024 KiB)`);

const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true,
                                        args: ['--no-sandbox', '--disable-gpu']});
const game = await serveSite(site);
const floorSite = await serveSite(floor);

// Milliseconds from the start of navigation to the first put of `height` rows or more: for the
// game the main window's whole content (the complete board), for the floor its one canvas.
async function firstFull(url, main) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(probe);
  await page.evaluateOnNewDocument(() => {
    const put = CanvasRenderingContext2D.prototype.putImageData;
    window.fullAt = null;
    CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
      put.call(this, image, ...rest);
      const rows = rest.length >= 6 ? rest[5] : image.height;  // the part put, where one is named
      if (window.fullAt === null && rows >= 400) window.fullAt = performance.now();
    };
  });
  await page.setViewport({width: 800, height: 600});
  await page.goto(url);
  await page.waitForFunction(() => window.fullAt !== null, {timeout: 15000});
  const at = await page.evaluate(() => window.fullAt);
  if (main) await page.waitForSelector('[role=dialog][data-main]');
  await context.close();
  return at;
}
// Each round loads both, the game first in even rounds and the floor first in odd ones, so that
// neither always follows the other's teardown; a moment between loads lets that teardown end.
const boards = [], floors = [];
for (let r = 0; r < rounds; ++r) {
  const loads = [async () => boards.push(await firstFull(game.url, true)),
                 async () => floors.push(await firstFull(floorSite.url + 'floor.html', false))];
  if (r % 2) loads.reverse();
  for (const load of loads) {
    await sleep(200);
    await load();
  }
}
const board = median(boards), base = median(floors);
console.log(`first complete board ${board.toFixed(1)} ms (range ${Math.min(...boards).toFixed(1)}-${Math.max(...boards).toFixed(1)})`);
console.log(`floor page           ${base.toFixed(1)} ms (range ${Math.min(...floors).toFixed(1)}-${Math.max(...floors).toFixed(1)})`);
// Each round loads the two close together, so the machine's load is alike for both.
const perRound = median(boards.map((b, i) => b / floors[i]));
console.log(`ratio                ${(board / base).toFixed(2)} of the medians, ${perRound.toFixed(2)} per round (median); target <= 1.5`);

// A click's release to the presented mark: the first put on the main window after the release.
const page = await browser.newPage();
await page.evaluateOnNewDocument(probe);
await page.setViewport({width: 800, height: 600});
await page.goto(game.url);
await page.waitForSelector('[role=dialog][data-main]');
await sleep(300);
const b = await page.evaluate(() => probe.box(null));
const bar = b.height - 456;
const latencies = [];
for (let c = 1; c <= 4; ++c) {
  for (const row of [5, 6]) {
    await page.mouse.click(b.left + 8 + (c - 1) * 34 + 16, b.top + bar + 8 + row * 34 + 16);
    await sleep(100);
    latencies.push(await page.evaluate(() => {
      const up = probe.ups[probe.ups.length - 1];
      const put = probe.puts.find(p => p.main && p.time >= up);
      return put ? put.time - up : Infinity;
    }));
  }
}
console.log(`release to presented mark: median ${median(latencies).toFixed(2)} ms, max ${Math.max(...latencies).toFixed(2)} ms (target <= 16)`);

await sleep(500);
const before = await page.metrics();
await sleep(5000);
const after = await page.metrics();
console.log(`idle 5 s: script ${((after.ScriptDuration - before.ScriptDuration) * 1000).toFixed(2)} ms, ` +
            `tasks ${((after.TaskDuration - before.TaskDuration) * 1000).toFixed(2)} ms`);

await browser.close();
await game.close();
await floorSite.close();
