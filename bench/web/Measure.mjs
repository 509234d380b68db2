// The page's figures in headless Chromium (software WebGL): load to the first frame and to
// HOME, the drawn frames' pace over a bot's play, memory, and the download sizes.
//   node bench/web/Measure.mjs build/web [WIDTHxHEIGHT] [DPR]   (puppeteer-core: tests/web/install.sh)
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve } from '../../tests/web/serve.mjs';

const NODE_DIR = process.env.FROSTCLIMB_WEB_NODE ||
  path.join(process.env.XDG_CACHE_HOME || path.join(os.homedir(), '.cache'), 'frostclimb', 'web-tests');
const puppeteer = createRequire(path.join(NODE_DIR, 'package.json'))('puppeteer-core');
const webDir = path.resolve(process.argv[2] || 'build/web');
const [width, height] = (process.argv[3] || '412x915').split('x').map(Number);
const dpr = Number(process.argv[4] || 1);

for (const f of ['frostclimb.wasm', 'frostclimb.data', 'frostclimb.js', 'frostclimb.worker.js', 'index.html']) {
  const bytes = fs.readFileSync(path.join(webDir, f));
  console.log(`${f}: ${(bytes.length / 1e6).toFixed(2)} MB, gzip -9 ${(zlib.gzipSync(bytes, { level: 9 }).length / 1e6).toFixed(2)} MB`);
}
const server = await serve(webDir);
const origin = `http://127.0.0.1:${server.address().port}`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fc-web-measure-'));
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true, userDataDir: profile,
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader'] });
try {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: dpr, isMobile: width < height, hasTouch: true });
  const marks = {};
  let status = null;
  const t0 = Date.now();
  page.on('console', m => {
    const text = m.text();
    if (!text.startsWith('{')) return;
    const line = JSON.parse(text);
    if (line.event === 'scene' && !marks.firstScene) marks.firstScene = Date.now() - t0;
    if (line.event === 'playState' && line.value === 'HOME' && !marks.home) marks.home = Date.now() - t0;
    if (line.exit) status = line;
  });
  // The bot plays for 60 s of game time; the window's status line reports the drawn frames.
  await page.goto(`${origin}/index.html?trace&status&autoplay&seed=3&no-ads&board=&frames=3600`);
  while (!status && Date.now() - t0 < 240000) await new Promise(r => setTimeout(r, 100));
  const elapsed = (Date.now() - t0 - marks.home) / 1000;
  console.log(`viewport ${width}x${height} at ${dpr}x`);
  console.log(`load to the first scene ${(marks.firstScene / 1000).toFixed(2)} s, to HOME ${(marks.home / 1000).toFixed(2)} s (the logo scene is 4.7 s of it)`);
  if (status) {
    console.log(`logic frames ${status.frames}, drawn frame ms: median ${status.frameMs.median.toFixed(2)}, p99 ${status.frameMs.p99.toFixed(2)}, max ${status.frameMs.max.toFixed(2)}`);
    console.log(`drawn frames per second ~${(1000 / status.frameMs.median).toFixed(1)}; game frames run ${((status.frames - 281) / elapsed).toFixed(1)} per second after HOME`);
  }
  const memory = await page.evaluate(() => ({ wasm: HEAP8.buffer.byteLength, js: performance.memory ? performance.memory.usedJSHeapSize : 0 }));
  console.log(`wasm memory ${(memory.wasm / 1048576).toFixed(0)} MiB, JS heap ${(memory.js / 1048576).toFixed(1)} MiB`);
  await page.screenshot({ path: path.join(os.tmpdir(), `fc-web-${width}x${height}.png`) });
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
