// A static server for the built site on 127.0.0.1, for the browser test and the measures; it
// can hand out a copy of the module whose packed files are changed.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

// The packed files lie verbatim in the module's data, though the linker leaves long runs of
// zeros out of it, so that a file may lie in pieces. These copies of the module change the
// files there, keeping every length, so that the module still loads.
const project = path.join(path.dirname(fileURLToPath(import.meta.url)), '../..');
function packedAt(module, contents, what) {
  const at = module.indexOf(contents);
  if (at < 0 || module.indexOf(contents, at + 1) >= 0) throw new Error(`${what} is not packed once in the module`);
  return at;
}

// The module with the named picture's first piece, past its GIF signature, zeroed: its header
// and the start of its colours, so that it is no longer a picture.
export function damagedModule(site, picture) {
  const module = fs.readFileSync(path.join(site, 'pellmark.wasm'));
  const contents = fs.readFileSync(path.join(project, picture));
  let piece = 16;
  while (piece < contents.length && module.indexOf(contents.subarray(0, piece + 1)) >= 0) ++piece;
  const at = packedAt(module, contents.subarray(0, piece), picture);
  module.fill(0, at + 6, at + piece);
  return module;
}

// The module with one text of the packed files replaced by another of the same length.
export function editedModule(site, from, to) {
  const module = fs.readFileSync(path.join(site, 'pellmark.wasm'));
  if (from.length !== to.length) throw new Error(`${from} and ${to} differ in length`);
  module.write(to, packedAt(module, Buffer.from(from), from));
  return module;
}

// Serves `site` (extra files by URL path in `overrides`, other content types by file ending in
// `typed`; each request's path and arrival, as Date.now(), pushed to `log`); resolves to
// {url, close}. The files are read at each request, so that a test can change them between loads.
export function serveSite(site, overrides = {}, typed = {}, log = null) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (log) log.push({path: name, time: Date.now()});
    const file = name === '/' ? '/index.html' : name;
    let body = overrides[file];
    if (!body) {
      const full = path.join(site, path.normalize(file));
      if (!full.startsWith(site) || !fs.existsSync(full) || !fs.statSync(full).isFile()) {
        response.writeHead(404).end();
        return;
      }
      body = fs.readFileSync(full);
    }
    const ending = path.extname(file);
    response.writeHead(200, {'Content-Type': typed[ending] || types[ending] || 'application/octet-stream',
                             'Cache-Control': 'no-store'});
    response.end(body);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise(done => {
      server.close(done);
      server.closeAllConnections();
    }),
  })));
}
