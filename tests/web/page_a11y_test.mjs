// The game in the browser as a screen reader plays it: through chromium's accessibility tree
// (the DevTools protocol's Accessibility domain), finding controls by role and name and
// activating them as a screen reader does, with a click on the element, never at a point.
// Usage: node page_a11y_test.mjs SITE_DIR NODE_FOLDER
import path from 'node:path';
import {COLUMNS, CONTENT_HEIGHT, ROWS, cellBox, checks, expect, launch, layout, MAIN, probe, sleep, until} from './harness.mjs';
import {serveSite} from './site_server.mjs';

const [site, nodeFolder] = process.argv.slice(2).map(p => path.resolve(p));
const X_RED = 0xc0392b;
const {check, finish} = checks('page accessibility');
const browser = await launch(nodeFolder);
const served = await serveSite(site);

// When the first element of the mirror appeared, beside the probe's record of the puts.
const mirrorWatch = () => {
  window.mirrorSeen = null;
  new MutationObserver((records, observer) => {
    if (document.querySelector('.pellmark-a11y [role=button]')) {
      window.mirrorSeen = performance.now();
      observer.disconnect();
    }
  }).observe(document, {childList: true, subtree: true});
};

async function open({scale = 1, width = 800, height = 600} = {}) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(probe);
  await page.evaluateOnNewDocument(mirrorWatch);
  await page.setViewport({width, height, deviceScaleFactor: scale});
  page.on('pageerror', e => console.log(`  page error: ${e.message}`));
  await page.goto(served.url);
  const cdp = await page.createCDPSession();
  await cdp.send('Accessibility.enable');
  const game = {page, cdp};
  await until('the cells in the accessibility tree', async () => (await cells(game)).length === 195, 15);
  return game;
}

// The tree as a screen reader gets it: nodes that are not ignored, with role, name, description.
async function tree({cdp}) {
  const {nodes} = await cdp.send('Accessibility.getFullAXTree');
  return nodes.filter(n => !n.ignored).map(n => ({
    role: n.role?.value, name: n.name?.value ?? '', description: n.description?.value ?? '',
    focused: !!n.properties?.find(p => p.name === 'focused' && p.value.value), node: n.backendDOMNodeId,
  }));
}
const said = n => `${n.name} ${n.description}`.trim();
const PLACE = /Row (\d+), column (\d+)/;
// The cells: buttons whose name or description gives their place, with what they hold.
async function cells(game) {
  return (await tree(game)).filter(n => n.role === 'button' && PLACE.test(said(n))).map(n => {
    const [, row, column] = said(n).match(PLACE);
    const mark = /\bX\b/.test(said(n).replace(PLACE, '')) ? 'X' : /\bO\b/.test(said(n).replace(PLACE, '')) ? 'O'
      : /empty/.test(said(n)) ? 'empty' : '?';
    return {...n, row: +row, column: +column, mark};
  });
}
const cellAt = async (game, row, column) => (await cells(game)).find(c => c.row === row && c.column === column);
async function find(game, role, test) {
  const all = (await tree(game)).filter(n => n.role === role && (typeof test === 'string' ? n.name === test : test.test(said(n))));
  return all[0];
}
// The screen reader's activation of an element: a click on the element itself.
async function activate({cdp}, node) {
  const {object} = await cdp.send('DOM.resolveNode', {backendNodeId: node.node});
  await cdp.send('Runtime.callFunctionOn', {objectId: object.objectId, functionDeclaration: 'function () { this.click(); }'});
}
async function press(game, role, name) {
  const node = await find(game, role, name);
  expect(node, `no ${role} "${name}"`);
  await activate(game, node);
}
async function playCell(game, row, column, mark) {
  const cell = await cellAt(game, row, column);
  expect(cell && cell.mark === 'empty', `cell ${row},${column} is not an empty cell: ${cell && said(cell)}`);
  await activate(game, cell);
  await until(`cell ${row},${column} says ${mark}`, async () => (await cellAt(game, row, column)).mark === mark);
}
// An element's box, and the colours the canvas shows under it, in CSS pixels.
async function under({page, cdp}, node) {
  const {object} = await cdp.send('DOM.resolveNode', {backendNodeId: node.node});
  const {result} = await cdp.send('Runtime.callFunctionOn', {
    objectId: object.objectId, returnByValue: true,
    functionDeclaration: `function () {
      const r = this.getBoundingClientRect();
      const canvas = this.closest('.pellmark-window').querySelector('canvas');
      const c = canvas.getBoundingClientRect();
      const k = canvas.width / c.width;
      const d = canvas.getContext('2d').getImageData(Math.round((r.left - c.left) * k), Math.round((r.top - c.top) * k),
                                                     Math.max(1, Math.round(r.width * k)), Math.max(1, Math.round(r.height * k))).data;
      const colours = new Set();
      for (let i = 0; i < d.length; i += 4) colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
      return {left: r.left - c.left, top: r.top - c.top, width: r.width, height: r.height,
              canvas: {width: c.width, height: c.height}, colours: [...colours]};
    }`});
  return result.value;
}
// The element stands over the cell the board draws: the cell's box in the window's points (as
// the game lays it out) at the scale the page fitted it to, below our title bar, in CSS pixels.
// The main window is as wide as the layout says, or a point wider where the browser's text
// measures a fraction wider. Rows and columns here count from 1, as the cells' names do.
async function expectOverCell(game, all, row, column) {
  const box = await under(game, all.find(c => c.row === row && c.column === column));
  const near = (a, b) => Math.abs(a - b) <= 1;
  const over = width => {
    const scale = box.canvas.width / width, bar = box.canvas.height - CONTENT_HEIGHT * scale;
    const c = cellBox(row - 1, column);
    return near(box.left, c.left * scale) && near(box.top, bar + c.top * scale) &&
           near(box.width, c.width * scale) && near(box.height, c.height * scale);
  };
  expect(over(layout.window.width) || over(layout.window.width + 1), `cell ${row},${column} at ${JSON.stringify(box)}`);
  expect(box.colours.includes(0xecdcb0), `cell ${row},${column} does not stand over an empty cell's picture`);
}
const activeIsMirror = ({page}) => page.evaluate(() => !!document.activeElement?.closest('.pellmark-a11y'));

const game = await open();

await check('195 cells, each row and column once, each empty, over the cells the board draws', async () => {
  const all = await cells(game);
  const places = new Set(all.map(c => `${c.row},${c.column}`));
  expect(all.length === 195 && places.size === 195, `${all.length} cells, ${places.size} places`);
  for (let row = 1; row <= ROWS; ++row)
    for (let column = 1; column <= COLUMNS; ++column) expect(places.has(`${row},${column}`), `no cell ${row},${column}`);
  expect(all.every(c => c.mark === 'empty'), `not all empty: ${said(all.find(c => c.mark !== 'empty') ?? {})}`);
  for (const [row, column] of [[1, 1], [7, 8], [13, 15]]) await expectOverCell(game, all, row, column);
});

await check('the side column: its buttons by their texts, the scores and the turn as text', async () => {
  const nodes = await tree(game);
  for (const name of ['New Game', 'Reset Stats', 'About', 'Quit Program'])
    expect(nodes.some(n => n.role === 'button' && n.name === name), `no button "${name}"`);
  const texts = nodes.filter(n => n.role === 'StaticText').map(n => n.name);
  for (const text of ['Player X: 0', 'Player O: 0'])
    expect(texts.includes(text), `no text "${text}" among ${JSON.stringify(texts)}`);
  expect(texts.some(t => /Turn: X/.test(t)), `no turn among ${JSON.stringify(texts)}`);
  expect(nodes.some(n => n.role === 'dialog' && n.name === MAIN), 'the main window is not named');
});

await check('the mirror is built after the first board is drawn', async () => {
  const {first, seen} = await game.page.evaluate(() => ({first: probe.puts[0]?.time, seen: window.mirrorSeen}));
  expect(first !== undefined && seen !== null && seen >= first, `first put ${first}, mirror ${seen}`);
});

await check('a move by activation: X drawn, the cell says X and keeps the focus, the turn says O', async () => {
  const t = await game.page.evaluate(() => new Promise(resolve => {
    const cell = [...document.querySelectorAll('.pellmark-a11y [role=button]')]
      .find(e => /Row 7, column 8\b/.test(e.getAttribute('aria-label') + ' ' + (e.getAttribute('aria-description') ?? '')));
    const start = performance.now();
    new MutationObserver((records, observer) => { observer.disconnect(); resolve(performance.now() - start); })
      .observe(cell, {attributes: true, childList: true, subtree: true, characterData: true});
    cell.click();
  }));
  console.log(`  name change ${t.toFixed(1)} ms after the activation`);
  expect(t <= 50, `the name changed ${t} ms after`);
  const cell = await cellAt(game, 7, 8);
  expect(cell.mark === 'X', `the cell says "${said(cell)}"`);
  expect(cell.focused, 'the cell does not have the focus');
  expect((await under(game, cell)).colours.includes(X_RED), 'no X drawn under the cell');
  expect(await find(game, 'StaticText', /Turn: O/), 'the turn does not say O');
});

await check('keys do nothing: Enter and Space on the focused cell, and Tab reaches no control', async () => {
  const before = (await cells(game)).map(c => c.mark).join();
  await game.page.keyboard.press('Enter');
  await game.page.keyboard.press('Space');
  await sleep(300);
  expect((await cells(game)).map(c => c.mark).join() === before, 'a key changed the board');
  expect(await find(game, 'StaticText', /Turn: O/), 'a key changed the turn');
  await game.page.evaluate(() => document.activeElement.blur());
  for (let i = 0; i < 3; ++i) {
    await game.page.keyboard.press('Tab');
    expect(!(await activeIsMirror(game)), 'Tab reached one of the game\'s controls');
  }
});

await check('a win: the result dialog takes the focus with its text, closes by its Close, the score says 1', async () => {
  for (const [[xr, xc], [or, oc]] of [[[0, 0], [10, 1]], [[7, 4], [10, 2]], [[7, 5], [10, 3]], [[7, 6], [10, 4]]]) {
    if (xr) await playCell(game, xr, xc, 'X');
    await playCell(game, or, oc, 'O');
  }
  await playCell(game, 7, 7, 'X');
  await until('the result dialog', async () => !!(await find(game, 'dialog', 'Game Completed')));
  await until('the dialog has the focus', async () => (await find(game, 'dialog', 'Game Completed')).focused);
  const dialog = await find(game, 'dialog', 'Game Completed');
  expect(dialog.description.includes('Player X Wins!'), `the dialog says "${dialog.description}"`);
  const {object} = await game.cdp.send('DOM.resolveNode', {backendNodeId: dialog.node});
  const {result} = await game.cdp.send('Runtime.callFunctionOn', {objectId: object.objectId, returnByValue: true,
    functionDeclaration: 'function () { return this.querySelector(".pellmark-a11y-close") !== null; }'});
  expect(result.value, 'the dialog has no Close of its own');
  const close = (await tree(game)).filter(n => n.role === 'button' && n.name === 'Close');
  expect(close.length === 2, `${close.length} Close buttons`);
  // The dialog's Close is the later one: dialogs come after the main window in the page.
  await activate(game, close[1]);
  await until('the result dialog closes', async () => !(await find(game, 'dialog', 'Game Completed')));
  expect(await find(game, 'StaticText', /^Player X: 1$/), 'the score does not say 1');
  const last = await cellAt(game, 7, 7);
  expect(last.focused, 'the focus did not come back to the board');
});

await check('Reset Stats, New Game, About and its Close, all by activation', async () => {
  await press(game, 'button', 'Reset Stats');
  await until('the score says 0', async () => !!(await find(game, 'StaticText', /^Player X: 0$/)));
  const newGame = await find(game, 'button', /^(New|Restart) Game$/);
  await activate(game, newGame);
  await until('the board is empty', async () => (await cells(game)).every(c => c.mark === 'empty'));
  await press(game, 'button', 'About');
  await until('the About dialog has the focus', async () => (await find(game, 'dialog', 'About'))?.focused);
  const about = await find(game, 'dialog', 'About');
  expect(about.description.includes('"Pellmark" v1.1'), `About says "${about.description}"`);
  const close = (await tree(game)).filter(n => n.role === 'button' && n.name === 'Close');
  await activate(game, close[close.length - 1]);
  await until('About closes', async () => !(await find(game, 'dialog', 'About')));
});

await check('idle, the page runs no script', async () => {
  const metric = async () => (await game.cdp.send('Performance.getMetrics')).metrics.find(m => m.name === 'ScriptDuration').value;
  await game.cdp.send('Performance.enable');
  await sleep(200);
  const before = await metric();
  await sleep(2000);
  const spent = (await metric()) - before;
  expect(spent < 0.001, `${(spent * 1000).toFixed(2)} ms of script in 2 s`);
});

await check('Quit Program by activation ends the run with status 0', async () => {
  await press(game, 'button', 'Quit Program');
  await until('the run ends', () => game.page.evaluate(() => document.body.dataset.exitStatus === '0'));
  expect((await tree(game)).every(n => !(n.role === 'button' && PLACE.test(said(n)))), 'cells left behind');
});

await check('at a ratio of 2, fitted anew, the elements stay over their cells', async () => {
  const sharp = await open({scale: 2});
  const all = await cells(sharp);
  for (const [row, column] of [[1, 1], [13, 15]]) await expectOverCell(sharp, all, row, column);
  await sharp.page.close();
});

await browser.close();
await served.close();
finish();
