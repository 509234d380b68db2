// Drives Debian's Chromium, headless, for the browser build's tests: a phone-sized page with
// touch, its console, taps, and screenshots that say whether anything was drawn. A browser is
// never left running: close() ends it, a failed close kills its process group, and so does the
// exit of this node process, however it ends.
//
//   import { launch, isBlank } from './browser.mjs';
//   const b = await launch({ width: 412, height: 915 });
//   try {
//       await b.open('http://127.0.0.1:8080/play/');
//       await b.waitForConsole(/ready/, 20000);
//       await b.tap(200, 400);
//       if (isBlank(await b.screenshot())) throw new Error('nothing drawn');
//   } finally {
//       await b.close();
//   }
import { homedir } from 'node:os';
import { execFileSync } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));

/** The browser: FROSTCLIMB_CHROMIUM, else Debian's. */
export const CHROMIUM = process.env.FROSTCLIMB_CHROMIUM || '/usr/bin/chromium';

/**
 * The folder holding node_modules/puppeteer-core: FROSTCLIMB_WEB_MODULES, else a cache outside
 * the checkout, so that a fresh clone installs nothing again.
 */
export function modulesDir() {
    const cache = process.env.XDG_CACHE_HOME || join(homedir(), '.cache');
    return process.env.FROSTCLIMB_WEB_MODULES || join(cache, 'frostclimb', 'web-tests');
}

/**
 * Why the browser tests cannot run here ("" when they can): no Chromium, or no puppeteer-core
 * (`install` true runs install.sh first, which needs the network only the first time).
 */
export function missing({ install = false } = {}) {
    if (!existsSync(CHROMIUM)) return `no Chromium at ${CHROMIUM} (apt-get install chromium)`;
    const entry = join(modulesDir(), 'node_modules', 'puppeteer-core', 'package.json');
    if (!existsSync(entry) && install) {
        try {
            execFileSync('sh', [join(here, 'install.sh')], { stdio: ['ignore', 'ignore', 'inherit'] });
        } catch {
            // Said below.
        }
    }
    if (!existsSync(entry)) return `no puppeteer-core in ${modulesDir()} (run tests/web/install.sh)`;
    return '';
}

function puppeteer() {
    const require = createRequire(join(modulesDir(), 'package.json'));
    return require('puppeteer-core');
}

// Every browser this process started and has not yet seen end.
const running = new Set();

function kill(child) {
    if (!child || child.exitCode !== null || child.signalCode !== null) return;
    // Puppeteer starts Chromium in a group of its own: its helpers go with it.
    try {
        process.kill(-child.pid, 'SIGKILL');
    } catch {
        try {
            child.kill('SIGKILL');
        } catch {
            // Already gone.
        }
    }
}

process.on('exit', () => {
    for (const child of running) kill(child);
});
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
    process.once(signal, () => {
        for (const child of running) kill(child);
        process.exit(128 + (signal === 'SIGINT' ? 2 : signal === 'SIGTERM' ? 15 : 1));
    });
}

function describe(pattern) {
    return pattern instanceof RegExp ? String(pattern) : JSON.stringify(pattern);
}

function matches(pattern, line) {
    return pattern instanceof RegExp ? pattern.test(line) : line.includes(pattern);
}

/** One browser with one page; made by launch(). */
export class Browser {
    constructor(browser, page) {
        this.browser = browser;
        this.page = page;
        /** Every console line so far, as "TYPE: TEXT"; page errors as "pageerror: MESSAGE". */
        this.lines = [];
        this.waiters = [];
        const add = (line) => {
            this.lines.push(line);
            if (process.env.FROSTCLIMB_WEB_VERBOSE) console.error(`[page] ${line}`);
            for (const w of [...this.waiters]) if (matches(w.pattern, line)) w.done(line);
        };
        page.on('console', (m) => add(`${m.type()}: ${m.text()}`));
        page.on('pageerror', (e) => add(`pageerror: ${e.message}`));
    }

    /** Opens `url` and waits for its load event, up to `timeoutMs`. The HTTP response. */
    async open(url, { timeoutMs = 30000, waitUntil = 'load' } = {}) {
        return this.page.goto(url, { timeout: timeoutMs, waitUntil });
    }

    /**
     * The first console line (seen already or to come) that matches `pattern`, a RegExp or a
     * substring; throws with the lines seen after `timeoutMs`.
     */
    waitForConsole(pattern, timeoutMs = 10000) {
        const seen = this.lines.find((line) => matches(pattern, line));
        if (seen !== undefined) return Promise.resolve(seen);
        return new Promise((resolve, reject) => {
            const waiter = { pattern };
            const timer = setTimeout(() => {
                this.waiters.splice(this.waiters.indexOf(waiter), 1);
                reject(new Error(`no console line matched ${describe(pattern)} in ${timeoutMs} ms; ` +
                                 `the page said:\n${this.lines.join('\n')}`));
            }, timeoutMs);
            waiter.done = (line) => {
                clearTimeout(timer);
                this.waiters.splice(this.waiters.indexOf(waiter), 1);
                resolve(line);
            };
            this.waiters.push(waiter);
        });
    }

    /** A tap at (x, y) in CSS pixels of the viewport: touchstart then touchend. */
    async tap(x, y) {
        await this.page.touchscreen.tap(x, y);
    }

    /** `fn` (a function or an expression) run in the page; its result. */
    async evaluate(fn, ...args) {
        return this.page.evaluate(fn, ...args);
    }

    /** A PNG of the viewport as a Buffer, also written to `path` when given. */
    async screenshot(path) {
        const png = Buffer.from(await this.page.screenshot({ type: 'png' }));
        if (path) writeFileSync(path, png);
        return png;
    }

    /** Ends the browser; kills it when it does not end within `timeoutMs`. Never throws. */
    async close(timeoutMs = 5000) {
        const child = this.browser.process();
        try {
            await Promise.race([
                this.browser.close(),
                new Promise((_, reject) => setTimeout(() => reject(new Error('close')), timeoutMs)),
            ]);
        } catch {
            kill(child);
        }
        // Closed or killed: any helper of its group still there goes too.
        try {
            if (child) process.kill(-child.pid, 'SIGKILL');
        } catch {
            // The group is gone.
        }
        running.delete(child);
    }
}

/**
 * Starts Chromium headless with one page of `width` x `height` CSS pixels (a phone with touch
 * unless `touch` is false) and `args` added to its command line.
 */
export async function launch({ width = 412, height = 915, touch = true, scale = 1, args = [],
                               timeoutMs = 30000 } = {}) {
    const browser = await puppeteer().launch({
        executablePath: CHROMIUM,
        headless: true,
        timeout: timeoutMs,
        protocolTimeout: Math.max(timeoutMs, 60000),
        // WebGL on the CPU (no GPU on a test machine); no sandbox, which needs privileges a
        // container lacks.
        args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
               '--no-first-run', '--hide-scrollbars', '--mute-audio',
               '--autoplay-policy=no-user-gesture-required', ...args],
        defaultViewport: { width, height, deviceScaleFactor: scale, isMobile: touch, hasTouch: touch },
        handleSIGINT: false,
        handleSIGTERM: false,
        handleSIGHUP: false,
    });
    const child = browser.process();
    running.add(child);
    child?.once('exit', () => running.delete(child));
    try {
        const pages = await browser.pages();
        const page = pages.length ? pages[0] : await browser.newPage();
        return new Browser(browser, page);
    } catch (e) {
        kill(child);
        running.delete(child);
        throw e;
    }
}

/** Runs `fn(browser)` on a launched browser and closes it whatever happens; fn's result. */
export async function withBrowser(options, fn) {
    const b = await launch(options);
    try {
        return await fn(b);
    } finally {
        await b.close();
    }
}

/** A PNG's pixels: { width, height, rgba } for 8-bit grey, RGB, grey+alpha and RGBA. */
export function decodePng(png) {
    const buf = Buffer.from(png);
    if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
    let width = 0, height = 0, depth = 0, type = 0, interlace = 0;
    const data = [];
    for (let at = 8; at < buf.length;) {
        const length = buf.readUInt32BE(at);
        const name = buf.toString('latin1', at + 4, at + 8);
        const body = buf.subarray(at + 8, at + 8 + length);
        if (name === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            depth = body[8];
            type = body[9];
            interlace = body[12];
        } else if (name === 'IDAT') {
            data.push(body);
        } else if (name === 'IEND') {
            break;
        }
        at += 12 + length;
    }
    const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[type];
    if (depth !== 8 || !channels || interlace) {
        throw new Error(`PNG of depth ${depth}, colour type ${type}, interlace ${interlace}`);
    }
    const raw = inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const pixels = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        const out = pixels.subarray(y * stride, (y + 1) * stride);
        const up = y ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
        for (let i = 0; i < stride; ++i) {
            const a = i >= channels ? out[i - channels] : 0;
            const b = up[i];
            const c = i >= channels ? up[i - channels] : 0;
            let v = line[i];
            if (filter === 1) v += a;
            else if (filter === 2) v += b;
            else if (filter === 3) v += (a + b) >> 1;
            else if (filter === 4) {
                const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
                v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            out[i] = v & 0xff;
        }
    }
    const rgba = Buffer.alloc(width * height * 4);
    for (let i = 0; i < width * height; ++i) {
        const p = pixels.subarray(i * channels, (i + 1) * channels);
        const grey = channels < 3;
        rgba[i * 4] = p[0];
        rgba[i * 4 + 1] = grey ? p[0] : p[1];
        rgba[i * 4 + 2] = grey ? p[0] : p[2];
        rgba[i * 4 + 3] = channels === 4 ? p[3] : channels === 2 ? p[1] : 255;
    }
    return { width, height, rgba };
}

/** Whether a PNG is all one colour: nothing drawn, or everything drawn the same. */
export function isBlank(png) {
    const { rgba } = decodePng(png);
    const first = rgba.readUInt32BE(0);
    for (let i = 4; i < rgba.length; i += 4) if (rgba.readUInt32BE(i) !== first) return false;
    return true;
}
