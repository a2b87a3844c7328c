// The page as an app: chromium finds it installable, its manifest and icons and its service
// worker load only after the first board, it starts and plays offline with the HTTP cache off,
// and a new build is in use by the second load after it is put on the server.
// Usage: node install_test.mjs SITE_DIR NODE_FOLDER
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {editedModule, serveSite} from './site_server.mjs';
import {MAIN, boardShown, box, cell, cellPixels, checks, contentPoint, expect, launch, probe, project, same,
        sleep, until} from './harness.mjs';

const [site, nodeFolder] = process.argv.slice(2).map(p => path.resolve(p));
const {check, finish} = checks('install');
const browser = await launch(nodeFolder);

async function open(url) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(probe);
  await page.setViewport({width: 800, height: 600});
  page.on('pageerror', e => console.log(`  page error: ${e.message}`));
  await page.goto(url);
  await boardShown(page);
  return page;
}
// The worker controls the page once it has installed and claimed it.
const controlled = page => until('the service worker controls the page',
                                 () => page.evaluate(() => !!navigator.serviceWorker.controller), 15);
const cacheNames = page => page.evaluate(() => caches.keys());
const workerVersion = folder =>
  /const VERSION = '([0-9a-f]+)'/.exec(fs.readFileSync(path.join(folder, 'service-worker.js'), 'utf8'))[1];
async function play(page, row, column) {
  const empty = await cellPixels(page, row, column);
  const p = await contentPoint(page, cell(row, column));
  await page.mouse.click(p.x, p.y);
  await until(`cell ${row},${column} shows a mark`, async () => !same(await cellPixels(page, row, column), empty));
}

const log = [];
const served = await serveSite(site, {}, {}, log);
const page = await open(served.url);

await check('chromium finds the page installable: manifest, icons and service worker', async () => {
  await controlled(page);
  const session = await page.createCDPSession();
  let errors;
  await until('no installability errors', async () => {
    errors = (await session.send('Page.getInstallabilityErrors')).installabilityErrors;
    return errors.length === 0;
  }, 10).catch(() => { throw new Error(`installability errors: ${JSON.stringify(errors)}`); });
  const {url, data} = await session.send('Page.getAppManifest');
  expect(url.endsWith('/manifest.webmanifest'), `manifest at ${url}`);
  const m = JSON.parse(data);
  expect(m.name === 'Pellmark' && m.short_name === 'Pellmark' && m.display === 'standalone',
         `name, short name, display: ${m.name}, ${m.short_name}, ${m.display}`);
  expect(m.theme_color === '#aaaaaa' && m.background_color === '#aaaaaa', 'colours are not the game\'s grey');
  const sizes = m.icons.map(i => `${i.sizes} ${i.purpose}`).sort();
  expect(same(sizes, ['192x192 any', '512x512 any', '512x512 maskable']), `icons: ${sizes}`);
  // Each icon is a picture of the size it is listed at.
  for (const icon of m.icons) {
    const size = await page.evaluate(async src => {
      const image = new Image();
      image.src = src;
      await image.decode();
      return `${image.naturalWidth}x${image.naturalHeight}`;
    }, icon.src);
    expect(size === icon.sizes, `${icon.src} is ${size}`);
  }
});

await check('nothing of the install comes before the first board: manifest, icons, worker', async () => {
  const board = await page.evaluate(() => {
    const first = probe.puts.find(p => p.main);
    return performance.timeOrigin + first.time;
  });
  const late = ['/manifest.webmanifest', '/service-worker.js', '/pellmark-192.png', '/pellmark-512.png',
                '/pellmark-maskable.png'];
  for (const name of late) {
    const first = log.find(r => r.path === name);
    expect(first, `${name} was never asked for`);
    expect(first.time >= board - 1, `${name} asked for ${(board - first.time).toFixed(1)} ms before the first board`);
  }
  const early = log.filter(r => r.time < board).map(r => r.path);
  expect(same(early, ['/', '/pellmark.js', '/pellmark.wasm'].filter(p => early.includes(p))) && early.length <= 3,
         `asked for before the first board: ${early}`);
});

await check('with the HTTP cache off and the server gone, a reload shows the board and plays', async () => {
  await page.setCacheEnabled(false);
  await served.close();
  await page.setOfflineMode(true);
  await page.evaluate(() => { probe.puts.length = 0; });
  await page.reload();
  await boardShown(page);
  expect(same(await page.evaluate(() => probe.titles()), [MAIN]), 'the board did not come back');
  await play(page, 3, 3);
  await play(page, 4, 4);
  await page.setOfflineMode(false);
  await page.setCacheEnabled(true);
});
await page.close();

await check('a changed build is in use by the second load after it reaches the server', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'pellmark-site-'));
  const changing = await serveSite(folder);
  try {
    for (const name of fs.readdirSync(site)) fs.copyFileSync(path.join(site, name), path.join(folder, name));
    const old = workerVersion(folder);
    const page = await open(changing.url);
    await controlled(page);
    expect(same(await cacheNames(page), [`pellmark-${old}`]), `caches ${await cacheNames(page)}`);
    // The new build: the settings' winning line three long, and its worker written as the build
    // writes it.
    fs.writeFileSync(path.join(folder, 'pellmark.wasm'), editedModule(folder, 'HOWMANYTOWIN=5', 'HOWMANYTOWIN=3'));
    execFileSync('cmake', [`-DSITE=${folder}`, `-DTEMPLATE=${path.join(project, 'web/service_worker.js')}`,
                           '-P', path.join(project, 'cmake/service_worker.cmake')]);
    const fresh = workerVersion(folder);
    expect(fresh !== old, 'the worker did not change with the module');
    await page.reload();  // the first load: the old game, while the browser takes the new worker
    await boardShown(page);
    await until('the new build\'s cache alone', async () => same(await cacheNames(page), [`pellmark-${fresh}`]), 15);
    // This load still runs the old build whole: three in a row do not win.
    for (let c = 1; c <= 2; ++c) {
      await play(page, 0, c);
      await play(page, 1, c);
    }
    await play(page, 0, 3);
    await sleep(300);
    expect(!(await box(page, 'Game Completed')), 'the first load mixed in the new build');
    await page.reload();  // the second load: the new game
    await boardShown(page);
    for (let c = 1; c <= 2; ++c) {
      await play(page, 0, c);
      await play(page, 1, c);
    }
    expect(!(await box(page, 'Game Completed')), 'two in a row already won');
    await play(page, 0, 3);
    await until('three in a row wins', async () => (await box(page, 'Game Completed'))?.visible);
    await page.close();
  } finally {
    await changing.close();
    fs.rmSync(folder, {recursive: true, force: true});
  }
});

await browser.close();
finish();
