// A static server for the built site on 127.0.0.1, for the browser test and the measures; it
// can hand out a copy of the packed files with one picture damaged.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream',
};

// The packed file's bytes with the named picture's contents, past its GIF signature, zeroed:
// the same size, so the loader takes it, but no longer a picture.
export function damagedData(site, picture) {
  const script = fs.readFileSync(path.join(site, 'pellmark.js'), 'utf8');
  const entry = new RegExp(`"filename":"${picture}","start":(\\d+),"end":(\\d+)`).exec(script);
  if (!entry) throw new Error(`${picture} is not packed in the site`);
  const data = fs.readFileSync(path.join(site, 'pellmark.data'));
  data.fill(0, Number(entry[1]) + 6, Number(entry[2]));
  return data;
}

// The packed files with one text replaced by another of the same length.
export function editedData(site, from, to) {
  const data = fs.readFileSync(path.join(site, 'pellmark.data'));
  const at = data.indexOf(from);
  if (at < 0 || from.length !== to.length) throw new Error(`cannot replace ${from} in the packed files`);
  data.write(to, at);
  return data;
}

// Serves `site` (extra files by URL path in `overrides`); resolves to {url, close}.
export function serveSite(site, overrides = {}) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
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
    response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                             'Cache-Control': 'no-store'});
    response.end(body);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise(done => server.close(done)),
  })));
}
