// What the browser tests share: Debian's chromium through puppeteer-core, named checks that
// count passes and failures, waiting for a condition, and the probe put into every page.
import fs from 'node:fs';
import path from 'node:path';
import {createRequire} from 'node:module';
import {fileURLToPath} from 'node:url';

export const here = path.dirname(fileURLToPath(import.meta.url));
export const project = path.join(here, '../..');
export const probe = fs.readFileSync(path.join(here, 'page_probe.js'), 'utf8');

export const sleep = ms => new Promise(r => setTimeout(r, ms));
export const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
export function expect(condition, message) {
  if (!condition) throw new Error(message);
}
export async function until(what, test, seconds = 5) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(20))
    if (await test()) return;
  throw new Error(`${what}: not within ${seconds} s`);
}

// Named checks; `finish` prints the closing line and sets the exit status.
export function checks(suite) {
  let failures = 0, passes = 0;
  return {
    async check(name, body) {
      try {
        await body();
        ++passes;
        console.log(`ok   ${name}`);
      } catch (error) {
        ++failures;
        console.log(`FAIL ${name}: ${error.message}`);
      }
    },
    finish() {
      console.log(`${suite}: ${passes} passed, ${failures} failed`);
      if (failures) process.exitCode = 1;
    },
  };
}

export function launch(nodeFolder) {
  const puppeteer = createRequire(path.join(nodeFolder, 'package.json'))('puppeteer-core');
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--font-render-hinting=none'],
  });
}

// Resolves once the page shows its main window with its board drawn.
export async function boardShown(page) {
  await page.waitForSelector('[role=dialog][data-main]', {timeout: 15000});
  await until('the board is drawn', async () => (await page.evaluate(() => probe.puts.length)) > 0);
}

// The main window's layout in points, as the game lays it out (geometry.mjs).
import {CONTENT_HEIGHT, cell, cellBox} from './geometry.mjs';
export {BUTTONS, COLUMNS, CONTENT_HEIGHT, ROWS, cell, cellBox, layout, sideX} from './geometry.mjs';
export const MAIN = '"Pellmark" v1.1';
export const box = (page, label = MAIN) => page.evaluate(l => probe.box(l), label);
// CSS pixels per point of a window: its pixels per point over the page's pixels per CSS pixel.
export const cssPerPoint = b => b.pointScale / b.scale;
// A point of a window's content (below its bar), in CSS pixels of the viewport.
export async function contentPoint(page, point, label = MAIN, contentHeight = CONTENT_HEIGHT) {
  const b = await box(page, label), k = cssPerPoint(b);
  return {x: b.left + point.x * k, y: b.top + b.height - (contentHeight - point.y) * k};
}
// A window's close gadget at its bar's right end, as title_bar.cpp lays it out (3 points of
// padding, a square two points taller than the bar's inside), in CSS pixels of the viewport.
export async function closeGadgetBox(page, label) {
  const b = await box(page, label), s = b.barScale, ratio = b.scale;
  const side = b.bar - 6 * s + 2 * s;
  const left = b.pixelWidth - 3 * s - side, top = 2 * s;
  return {left: b.left + left / ratio, top: b.top + top / ratio, width: side / ratio, height: side / ratio};
}
export async function closePoint(page, label) {
  const g = await closeGadgetBox(page, label);
  return {x: g.left + g.width / 2, y: g.top + g.height / 2};
}
// The pixels of a cell as rows of 0xRRGGBB, at the canvas's scale.
export async function cellPixels(page, row, column) {
  const b = await box(page), k = cssPerPoint(b), c = cellBox(row, column);
  const top = b.height - (CONTENT_HEIGHT - c.top) * k;
  return page.evaluate((...a) => probe.pixels(...a), MAIN, c.left * k, top, c.width * k, c.height * k);
}

// The mark a cell shows, by its pictures' colours (which survive resampling at fractional scales
// in the middle of their strokes): 'X' red, 'O' blue, or null.
export async function markIn(page, row, column) {
  const near = (p, c) => [16, 8, 0].every(shift => Math.abs(((p >> shift) & 255) - ((c >> shift) & 255)) <= 12);
  const pixels = (await cellPixels(page, row, column)).flat();
  const red = pixels.filter(p => near(p, 0xc0392b)).length, blue = pixels.filter(p => near(p, 0x1f5fbf)).length;
  const enough = pixels.length / 20;
  return red > enough ? 'X' : blue > enough ? 'O' : null;
}
