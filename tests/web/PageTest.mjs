// The game's page in a real browser: Chromium (driven by puppeteer-core) on a phone-sized
// touch viewport, the page served by tests/web/serve.mjs on 127.0.0.1.
//   node tests/web/PageTest.mjs BUILD_WEB NATIVE_BUILD [SHOTS_DIR]
// The page loads to the home screen, a touch on START starts a play, touches jump, the frame
// is drawn, and a reload keeps the best score and the sound setting (read from the page's
// IndexedDB file by the desktop's own saved-data inspector). Exit 0 when every check holds.
import { execFileSync, spawn } from 'node:child_process';
import net from 'node:net';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { serve } from './serve.mjs';
import { decodePng } from './browser.mjs';

// puppeteer-core is installed outside the checkout (scripts/web-test has tests/web/install.sh
// put it there).
const NODE_DIR = process.env.FROSTCLIMB_WEB_NODE ||
  path.join(process.env.XDG_CACHE_HOME || path.join(os.homedir(), '.cache'), 'frostclimb', 'web-tests');
const puppeteer = createRequire(path.join(NODE_DIR, 'package.json'))('puppeteer-core');
const [webDir, nativeDir, shotsDir] = process.argv.slice(2).map(p => p && path.resolve(p));
const VIEW = { width: 412, height: 915 };
const QUERY = 'seed=3&no-ads&board=';
const failures = [];
const check = (ok, what) => { console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`); if (!ok) failures.push(what); };

// Where the controls are: the desktop game's interface dump on the same screen, in render
// pixels, mapped to the page's CSS pixels through the letterbox.
function controlCentres() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fc-web-ui-'));
  execFileSync(path.join(nativeDir, 'frostclimb'), ['--headless', '--screen', `${VIEW.width}x${VIEW.height}`,
    '--frames', '600', '--data-dir', dir, '--no-ads', '--dump-ui', path.join(dir, 'ui.json')],
  { env: { ...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy' } });
  const ui = JSON.parse(fs.readFileSync(path.join(dir, 'ui.json'), 'utf8'));
  fs.rmSync(dir, { recursive: true, force: true });
  const [w, h] = ui.screen;
  const scale = Math.min(VIEW.width / w, VIEW.height / h);
  const x0 = (VIEW.width - w * scale) / 2, y0 = (VIEW.height - h * scale) / 2;
  const found = {};
  const walk = node => {
    if (node.button && node.active && node.rect && !(node.name in found)) {
      const [x, y, rw, rh] = node.rect;
      found[node.name] = { x: x0 + (x + rw / 2) * scale, y: y0 + (y + rh / 2) * scale };
    }
    (node.children || []).forEach(walk);
  };
  ui.children.forEach(walk);
  return found;
}

// The page's saved data, read by the desktop's inspector.
async function savedValue(page, name) {
  const bytes = await page.evaluate(() => Array.from(FS.readFile('/data/prefs.sqlite3')));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fc-web-prefs-'));
  fs.writeFileSync(path.join(dir, 'prefs.sqlite3'), Buffer.from(bytes));
  try {
    return execFileSync(path.join(nativeDir, 'tools', 'frostclimb-prefs'), ['--data-dir', dir, 'get', name],
      { encoding: 'utf8' }).trim();
  } finally { fs.rmSync(dir, { recursive: true, force: true }); }
}

const events = [];
let statusLine = null;
let exited = false;  // the page's run has ended and written its last lines
function listen(page) {
  page.on('console', message => {
    const text = message.text();
    if (text.startsWith('frostclimb: exit')) exited = true;
    if (!text.startsWith('{')) { if (message.type() === 'error') console.log(`page: ${text}`); return; }
    try {
      const line = JSON.parse(text);
      if (line.event) events.push(line); else if (line.exit) statusLine = line;
    } catch { /* not one of the game's lines */ }
  });
  page.on('pageerror', error => console.log(`page error: ${error.message}`));
}
async function waitFor(what, test, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const hit = test();
    if (hit) return hit;
    await new Promise(r => setTimeout(r, 50));
  }
  check(false, `${what} (not within ${seconds} s)`);
  return null;
}
const sleep = ms => new Promise(r => setTimeout(r, ms));
const eventOf = (name, value) => events.find(e => e.event === name && (value === undefined || e.value === value));

// Not blank: a drawn frame has many colours; a blank canvas one or two.
function colours(png) {
  const { rgba } = decodePng(png);
  const seen = new Set();
  for (let i = 0; i < rgba.length; i += 4) seen.add(rgba.readUInt32BE(i));
  return seen.size;
}
// The colour of a screenshot's pixel, [r, g, b].
function pixel(png, x, y) {
  const { width, rgba } = decodePng(png);
  const i = (Math.round(y) * width + Math.round(x)) * 4;
  return [rgba[i], rgba[i + 1], rgba[i + 2]];
}
const orange = ([r, g, b]) => r > 200 && g > 90 && g < 200 && b < 100;  // START
const red = ([r, g, b]) => r > 170 && g < 100 && b < 100;  // a popup's close button

// The leaderboard server on a free port, on a scratch store, replaying plays with the desktop
// build: the page reaches it on its own origin through the static server.
// Every board started here ends with this process, however it ends (a failed check throws
// past the cleanup below).
const boards = [];
process.on('exit', () => boards.forEach(b => b.exitCode === null && b.kill('SIGKILL')));

async function startBoard(dir, more = []) {
  const port = await new Promise(resolve => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
  const board = spawn(path.join(nativeDir, 'frostclimb-board'), ['--listen', `127.0.0.1:${port}`,
    '--store', `sqlite:${path.join(dir, 'board.sqlite3')}`, '--allow-fast-plays',
    '--game', path.join(nativeDir, 'frostclimb'), ...more], { stdio: ['ignore', 'ignore', 'pipe'] });
  boards.push(board);
  let said = '';
  await new Promise((resolve, reject) => {
    const late = setTimeout(() => { board.kill(); reject(new Error(`frostclimb-board did not start: ${said}`)); }, 10000);
    board.stderr.on('data', d => {
      said += d;
      if (said.includes('listening')) { clearTimeout(late); resolve(); }
    });
    board.on('exit', code => { clearTimeout(late); reject(new Error(`frostclimb-board exited with ${code}: ${said}`)); });
  });
  return { process: board, url: `http://127.0.0.1:${port}` };
}

const controls = controlCentres();
check(controls.START && controls.CLOSE && controls.SOUND, 'START, CLOSE and SOUND found in the interface');
const boardDir = fs.mkdtempSync(path.join(os.tmpdir(), 'fc-web-board-'));
const board = await startBoard(boardDir);
// A content server over http on the page's origin, written for its address by the desktop's
// generator: the page's own downloads (not the packaged file:// demo) go through the browser.
const contentDir = fs.mkdtempSync(path.join(os.tmpdir(), 'fc-web-content-'));
const server = await serve(webDir, 0, board.url, { '/content/': contentDir });
const origin = `http://127.0.0.1:${server.address().port}`;
execFileSync(path.join(nativeDir, 'tools', 'frostclimb-assetgen'), ['--server', contentDir, `${origin}/content/`],
  { env: { ...process.env, SDL_VIDEODRIVER: 'dummy' } });
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fc-web-chromium-'));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  userDataDir: profile,
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
         '--autoplay-policy=no-user-gesture-required'],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ ...VIEW, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  listen(page);
  const started = Date.now();
  await page.goto(`${origin}/index.html?trace&${QUERY}`);
  const home = await waitFor('the page reaches HOME', () => eventOf('playState', 'HOME'), 90);
  if (home) console.log(`     HOME after ${((Date.now() - started) / 1000).toFixed(1)} s`);
  // The banner comes up over the home screen once its picture is in.
  await waitFor('the banner picture loads',
    () => events.find(e => e.event === 'http' && /banner\/.*\.png$/.test(e.url) && e.result === 'ok'), 30);
  await sleep(1500);
  if (shotsDir) await page.screenshot({ path: path.join(shotsDir, 'web-home.png') });
  await page.touchscreen.tap(controls.CLOSE.x, controls.CLOSE.y);
  await sleep(700);
  const soundBefore = await savedValue(page, 'SETTING_SOUND').catch(() => '');
  await page.touchscreen.tap(controls.SOUND.x, controls.SOUND.y);
  await waitFor('the SOUND touch is pressed', () => events.find(e => e.event === 'press' || e.event === 'sound'), 5);
  await sleep(700);
  const soundAfter = await savedValue(page, 'SETTING_SOUND');
  check(soundAfter !== '' && soundAfter !== soundBefore, `a touch on SOUND changes the saved sound setting (${soundBefore || 'none'} -> ${soundAfter})`);
  await page.touchscreen.tap(controls.START.x, controls.START.y);
  check(await waitFor('a touch on START starts a play', () => eventOf('playState', 'READY') || eventOf('playState', 'PLAY'), 10) !== null,
    'a touch on START starts a play');
  await waitFor('the play begins', () => eventOf('playState', 'PLAY'), 10);
  const jumpsBefore = events.filter(e => e.event === 'playerState' && e.value === 'JUMP').length;
  let shot = null;
  for (let i = 0; i < 30 && !eventOf('playState', 'GAMEOVER'); ++i) {
    await page.touchscreen.tap(VIEW.width / 2, VIEW.height * 0.6);
    await sleep(i === 0 ? 300 : 750);
    if (i === 0) {
      shot = await page.screenshot();
      if (shotsDir) fs.writeFileSync(path.join(shotsDir, 'web-play.png'), shot);
    }
  }
  const jumps = events.filter(e => e.event === 'playerState' && e.value === 'JUMP').length - jumpsBefore;
  check(jumps >= 1, `touches make the climber jump (${jumps} jumps)`);
  check(shot && colours(shot) > 50, 'the play is drawn (the screenshot is not blank)');
  await waitFor('the play ends', () => eventOf('playState', 'GAMEOVER'), 60);
  const scores = events.filter(e => e.event === 'score').map(e => e.value);
  const best = Math.max(0, ...scores);
  await sleep(3000);
  if (shotsDir) await page.screenshot({ path: path.join(shotsDir, 'web-result.png') });

  // A reload: the best score and the sound setting come back from IndexedDB.
  events.length = 0;
  await page.goto(`${origin}/index.html?status&frames=120&${QUERY}`);
  const status = await waitFor('the reloaded page ends its run', () => statusLine, 60);
  check(status && status.best === best && best > 0, `the reload keeps the best score (${best} -> ${status && status.best})`);
  check((await savedValue(page, 'SETTING_SOUND')) === soundAfter, 'the reload keeps the sound setting');
  check((await savedValue(page, 'BEST_SCORE')) === String(best), 'the saved best is the play\'s score');

  // The same play headless on both sides: the board replays the page's records on the desktop
  // build, so the page's physics and numbers must come out the same, frame for frame.
  const AGREE = ['--headless', '--seed', '5', '--no-ads', '--autoplay', 'human', '--until-gameover', '--frames', '6000'];
  const nativeRun = fs.mkdtempSync(path.join(os.tmpdir(), 'fc-web-native-'));
  const nativeStatus = JSON.parse(execFileSync(path.join(nativeDir, 'frostclimb'),
    [...AGREE, '--data-dir', nativeRun, '--trace', path.join(nativeRun, 'trace.jsonl'), '--status'],
    { encoding: 'utf8', env: { ...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy' } }));
  const comparable = e => e.event !== 'http';  // file addresses differ between the two
  const nativeTrace = fs.readFileSync(path.join(nativeRun, 'trace.jsonl'), 'utf8').trim().split('\n')
    .map(l => JSON.parse(l)).filter(comparable);
  fs.rmSync(nativeRun, { recursive: true, force: true });
  events.length = 0;
  statusLine = null;
  exited = false;
  const agreeStarted = Date.now();
  await page.goto(`${origin}/index.html?headless&seed=5&no-ads&board=&autoplay=human&until-gameover&frames=6000&trace&status&data-dir=/tmp/agree`);
  const pageStatus = await waitFor('the page\'s headless play ends', () => exited && statusLine, 180);
  console.log(`     headless play of ${pageStatus && pageStatus.frames} frames in ${((Date.now() - agreeStarted) / 1000).toFixed(1)} s`);
  const same = key => pageStatus && pageStatus[key] === nativeStatus[key];
  check(['score', 'frames', 'gameOvers', 'playState'].every(same),
    `the page's play ends as the desktop's (score ${pageStatus && pageStatus.score} / ${nativeStatus.score}, frame ${pageStatus && pageStatus.frames} / ${nativeStatus.frames})`);
  const pageTrace = events.filter(comparable);
  const firstDiff = nativeTrace.findIndex((e, i) => JSON.stringify(e) !== JSON.stringify(pageTrace[i]));
  check(firstDiff < 0 && pageTrace.length === nativeTrace.length,
    firstDiff < 0 ? `the page's trace is the desktop's (${pageTrace.length} events)`
      : `the traces part at event ${firstDiff}: ${JSON.stringify(nativeTrace[firstDiff])} / ${JSON.stringify(pageTrace[firstDiff])}`);

  // A ranked play on the board at the page's origin: its ticket's seed (53 bits) and the record
  // the board replays on the desktop build must give the page's own score.
  events.length = 0;
  statusLine = null;
  await page.goto(`${origin}/index.html?no-ads&autoplay=human&until-gameover&trace&status&data-dir=/tmp/ranked`);
  const ranked = await waitFor('the ranked play ends', () => statusLine, 240);
  const submitted = await waitFor('the play is submitted',
    () => events.find(e => e.event === 'board' && /POST \/v1\/scores/.test(e.request)), 30);
  check(submitted && submitted.result === 'accepted', `the board accepts the page's play (${submitted && (submitted.reason || submitted.result)})`);
  const top = await (await fetch(`${board.url}/v1/top?n=1`)).json();
  check(ranked && top.top.length === 1 && top.top[0].score === ranked.score,
    `the board's replay gives the page's score (${ranked && ranked.score} / ${top.top[0] && top.top[0].score})`);

  // The browser's language is the system language, mapped as the desktop maps its own: Escape
  // (the back key) on the home screen asks in Korean for a Korean browser.
  const nativeLang = fs.mkdtempSync(path.join(os.tmpdir(), 'fc-web-lang-'));
  fs.writeFileSync(path.join(nativeLang, 'input.txt'), '380 press CLOSE\n400 back\n');
  execFileSync(path.join(nativeDir, 'frostclimb'), ['--headless', '--frames', '430', '--language', 'ko', '--no-ads',
    '--data-dir', nativeLang, '--input', path.join(nativeLang, 'input.txt'), '--trace', path.join(nativeLang, 'trace.jsonl')],
  { env: { ...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy' } });
  const askedNatively = fs.readFileSync(path.join(nativeLang, 'trace.jsonl'), 'utf8').trim().split('\n')
    .map(l => JSON.parse(l)).find(e => e.event === 'dialog');
  fs.rmSync(nativeLang, { recursive: true, force: true });
  const korean = await browser.newPage();
  await korean.setViewport({ ...VIEW, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  await korean.evaluateOnNewDocument(() => {
    Object.defineProperty(navigator, 'languages', { get: () => ['ko-KR', 'ko'] });
    Object.defineProperty(navigator, 'language', { get: () => 'ko-KR' });
  });
  events.length = 0;
  listen(korean);
  await korean.goto(`${origin}/index.html?trace&${QUERY}&data-dir=/tmp/korean&server=${origin}/content/`);
  await waitFor('the Korean page reaches HOME', () => eventOf('playState', 'HOME'), 90);
  await waitFor('the banner comes up',
    () => events.find(e => e.event === 'http' && /banner\/.*\.png$/.test(e.url) && e.result === 'ok'), 30);
  await sleep(1500);
  await korean.mouse.click(controls.CLOSE.x, controls.CLOSE.y);  // the mouse: a touch as well
  await sleep(700);
  await korean.keyboard.press('Escape');
  const asked = await waitFor('Escape asks whether to leave', () => eventOf('dialog'), 10);
  check(askedNatively && asked && asked.message === askedNatively.message,
    `a Korean browser is asked in Korean (${asked && asked.message})`);
  const fetched = events.filter(e => e.event === 'http' && e.url.startsWith(`${origin}/content/`));
  check(fetched.some(e => e.url.endsWith('.json')) && fetched.some(e => e.url.endsWith('.png')) &&
    fetched.every(e => e.result === 'ok'),
  `the content server's documents and pictures come over http (${fetched.map(e => `${path.basename(e.url)} ${e.result}`).join(', ')})`);
  await korean.close();

  // As a player finds it: the board serves the page at /play and its top-100 page links there; a
  // phone opens the link and plays a ranked play by touches to its game over; the board replays
  // it, checks that it took real time (no --allow-fast-plays), and shows the score on its page.
  const servedDir = fs.mkdtempSync(path.join(os.tmpdir(), 'fc-web-served-'));
  const served = await startBoard(servedDir, ['--play', webDir]);
  const phone = await browser.newPage();
  await phone.setViewport({ ...VIEW, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  phone.on('pageerror', error => console.log(`page error: ${error.message}`));
  await phone.goto(`${served.url}/`);
  const link = await phone.evaluate(() => {
    const a = document.querySelector('#play a');
    if (!a) return null;
    const r = a.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2, href: a.getAttribute('href') };
  });
  check(link !== null, `the top-100 page links to the game (${link && link.href})`);
  if (link) {
    await Promise.all([phone.waitForNavigation({ timeout: 30000 }), phone.touchscreen.tap(link.x, link.y)]);
    check(new URL(phone.url()).pathname === '/play/', `the link opens the game (${phone.url()})`);
    // The board's calls go from the page's worker threads, out of the page's own network
    // events: what the board took is read from the board.
    const ranked = async () => (await (await fetch(`${served.url}/v1/top?n=1`)).json()).top || [];
    // Past the logo to the home screen, read from the screen itself (the page traces nothing):
    // START is orange there; the banner, which comes a moment after the home screen, shows a red
    // close button over it, tapped first. START is tapped once no banner came for 1.5 s, and
    // again while the home screen stays.
    let started = false;
    const at = (screen, control) => pixel(screen, control.x, control.y);
    // Beside the white word and cross in their middles.
    const startBody = { x: controls.START.x - 60, y: controls.START.y };
    const closeBody = { x: controls.CLOSE.x - 11, y: controls.CLOSE.y };
    for (const until = Date.now() + 90000; Date.now() < until && !started;) {
      let screen = await phone.screenshot();
      if (red(at(screen, closeBody))) {
        if (shotsDir) fs.writeFileSync(path.join(shotsDir, 'board-home.png'), screen);
        await phone.touchscreen.tap(controls.CLOSE.x, controls.CLOSE.y);
        await sleep(1500);
        continue;
      }
      if (!orange(at(screen, startBody))) {
        await sleep(500);
        continue;
      }
      await sleep(1500);
      screen = await phone.screenshot();
      if (red(at(screen, closeBody)) || !orange(at(screen, startBody))) continue;
      await phone.touchscreen.tap(controls.START.x, controls.START.y);
      await sleep(1500);
      started = !orange(at(await phone.screenshot(), startBody));
    }
    check(started, 'a touch on START starts a play');
    let entries = [];
    const until = Date.now() + 150000;
    for (let i = 0; Date.now() < until && (entries = await ranked()).length === 0; ++i) {
      await phone.touchscreen.tap(VIEW.width / 2, VIEW.height * 0.35);
      await sleep(650);
      if (i === 0 && shotsDir) await phone.screenshot({ path: path.join(shotsDir, 'board-play.png') });
    }
    check(entries.length === 1, `the board ranks the page's play (${JSON.stringify(entries[0])})`);
    await sleep(2500);
    const result = await phone.screenshot();
    if (shotsDir) fs.writeFileSync(path.join(shotsDir, 'board-result.png'), result);
    check(colours(result) > 50, 'the result is drawn');
    const entry = entries[0];
    await phone.goto(`${served.url}/`);
    const row = await phone.evaluate(() => {
      const r = document.querySelector('#top tbody tr, #top tr:nth-child(2)');
      return r ? { name: r.querySelector('.name')?.textContent, score: r.querySelector('.score')?.textContent } : null;
    });
    check(entry && row && row.name === entry.name && row.score === String(entry.score),
      `the page shows the play (${row && `${row.name} ${row.score}`}; board ${entry && `${entry.name} ${entry.score}`})`);
    if (shotsDir) await phone.screenshot({ path: path.join(shotsDir, 'board-page.png'), fullPage: true });
  }
  await phone.close();
  served.process.kill();
  fs.rmSync(servedDir, { recursive: true, force: true });
} finally {
  await browser.close();
  server.close();
  board.process.kill();
  fs.rmSync(boardDir, { recursive: true, force: true });
  fs.rmSync(contentDir, { recursive: true, force: true });
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(failures.length ? `${failures.length} checks failed` : 'every check holds');
process.exit(failures.length ? 1 : 0);
