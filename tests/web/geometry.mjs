// The main window's layout in points, as the game's own layout code gives it (the cells, the side
// column and its buttons): tools/pellmark_geometry's JSON. scripts/web.sh --test writes it and
// names it in PELLMARK_GEOMETRY; without that, scripts/geometry_json.sh writes it now.
import fs from 'node:fs';
import path from 'node:path';
import {execFileSync} from 'node:child_process';
import {fileURLToPath} from 'node:url';

const project = path.join(path.dirname(fileURLToPath(import.meta.url)), '../..');
let file = process.env.PELLMARK_GEOMETRY;
if (!file) {
  file = path.join(project, 'build-web/geometry.json');
  execFileSync('bash', [path.join(project, 'scripts/geometry_json.sh'), file], {stdio: 'inherit'});
}
// {units, window: {width, height}, columns: [null, {left, right, x}, ...], rows: [{top, bottom, y}, ...],
//  side: {left, right, ...}, buttons: {new_game: {left, top, right, bottom, x, y}, ...}}
export const layout = JSON.parse(fs.readFileSync(file, 'utf8'));
export const ROWS = layout.rows.length, COLUMNS = layout.columns.length - 1;
export const CONTENT_HEIGHT = layout.window.height;
// The middle of a cell, rows from 0 and columns from 1 as the game numbers them; its box.
export const cell = (row, column) => ({x: layout.columns[column].x, y: layout.rows[row].y});
export const cellBox = (row, column) => {
  const c = layout.columns[column], r = layout.rows[row];
  return {left: c.left, top: r.top, width: c.right - c.left, height: r.bottom - r.top};
};
// The middle of the side column in a main window of the given width in points (the page's text
// can make the window a point wider than the desktop's), and its buttons' middles from the top.
export const sideX = width => Math.floor((layout.side.left + width) / 2);
export const BUTTONS = {
  'New Game': layout.buttons.new_game.y, 'Reset Stats': layout.buttons.reset_stats.y,
  'About': layout.buttons.about.y, 'Quit Program': layout.buttons.quit.y,
};
