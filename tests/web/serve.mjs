// A static server for build/web on 127.0.0.1, with the isolation headers the page's threads
// need (shared memory is only given to cross-origin isolated pages).
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.txt': 'text/plain', '.json': 'application/json',
  '.png': 'image/png',
};

// With `board` (http://HOST:PORT), every address that is not a file of `root` goes to that
// leaderboard server, so that the page's board is on its own origin as it is behind the board.
function forward(board, req, res) {
  const target = new URL(req.url, board);
  const out = http.request(target, { method: req.method, headers: { ...req.headers, host: target.host } }, answer => {
    res.writeHead(answer.statusCode, { ...answer.headers, 'Cross-Origin-Resource-Policy': 'same-origin' });
    answer.pipe(res);
  });
  out.on('error', () => res.writeHead(502).end());
  req.pipe(out);
}

// `mounts` maps address prefixes ("/content/") to more folders served the same way.
export function serve(root, port = 0, board = null, mounts = {}) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const mount = Object.keys(mounts).find(prefix => url.pathname.startsWith(prefix));
    if (mount) {
      const base = path.resolve(mounts[mount]);
      const file = path.normalize(path.join(base, decodeURIComponent(url.pathname.slice(mount.length))));
      if (!file.startsWith(base)) { res.writeHead(403).end(); return; }
      sendFile(file, res);
      return;
    }
    if (board && !url.pathname.startsWith('/index.html') && !/\.(js|wasm|data|html)$/.test(url.pathname) &&
        url.pathname !== '/') { forward(board, req, res); return; }
    let file = path.normalize(path.join(root, decodeURIComponent(url.pathname)));
    if (!file.startsWith(path.resolve(root))) { res.writeHead(403).end(); return; }
    if (url.pathname.endsWith('/')) file = path.join(file, 'index.html');
    sendFile(file, res);
  });
  return new Promise(resolve => server.listen(port, '127.0.0.1', () => resolve(server)));
}

function sendFile(file, res) {
  fs.readFile(file, (error, body) => {
    if (error) { res.writeHead(404).end(); return; }
    res.writeHead(200, {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
      'Cache-Control': 'no-store',
    });
    res.end(body);
  });
}

// node tests/web/serve.mjs [DIR] [PORT] [BOARD_URL]: serves DIR (build/web) until stopped.
if (import.meta.url === `file://${process.argv[1]}`) {
  const root = path.resolve(process.argv[2] || 'build/web');
  const server = await serve(root, Number(process.argv[3] || 8765), process.argv[4] || null);
  console.log(`serving ${root} on http://127.0.0.1:${server.address().port}/`);
}
