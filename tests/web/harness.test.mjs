// The harness proved against the real board server: it serves fixture/ at /play, and a phone-
// sized Chromium loads it, sees it cross-origin isolated, taps it and finds the tap drawn.
//   node harness.test.mjs BOARD_BIN GAME_BIN
// Exit 0 passed, 1 failed, 77 skipped (no Chromium or puppeteer-core).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { isBlank, missing, withBrowser } from './browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [boardBin, gameBin] = process.argv.slice(2);

function freePort() {
    return new Promise((resolve, reject) => {
        const s = createServer();
        s.once('error', reject);
        s.listen(0, '127.0.0.1', () => {
            const { port } = s.address();
            s.close(() => resolve(port));
        });
    });
}

// The board server serving fixture/ at /play, once it answers; { port, stop }.
async function startBoard(dir) {
    for (let attempt = 0; attempt < 3; ++attempt) {
        const port = await freePort();
        const child = spawn(boardBin, ['--listen', `127.0.0.1:${port}`, '--store',
                                       `sqlite:${join(dir, 'board.sqlite')}`, '--workers', '1',
                                       '--game', gameBin, '--play', join(here, 'fixture')],
                            { stdio: ['ignore', 'ignore', 'pipe'] });
        let said = '';
        child.stderr.on('data', (d) => { said += d; });
        const stop = async () => {
            if (child.exitCode !== null || child.signalCode !== null) return;
            child.kill('SIGTERM');
            const ended = new Promise((r) => child.once('exit', r));
            const late = setTimeout(() => child.kill('SIGKILL'), 5000);
            await ended;
            clearTimeout(late);
        };
        for (let i = 0; i < 200 && child.exitCode === null; ++i) {
            try {
                const r = await fetch(`http://127.0.0.1:${port}/play/`);
                if (r.ok) return { port, stop, said: () => said };
            } catch {
                // Not listening yet.
            }
            await new Promise((r) => setTimeout(r, 50));
        }
        await stop();
        if (!said.includes('cannot listen')) throw new Error(`the board server did not start:\n${said}`);
    }
    throw new Error('no free port for the board server');
}

const why = missing({ install: true });
if (why) {
    // CI has run scripts/deps, which installs them: there a missing piece is a failure.
    console.log(`${process.env.CI ? 'failed' : 'skipped'}: ${why}`);
    process.exit(process.env.CI ? 1 : 77);
}

const dir = mkdtempSync(join(tmpdir(), 'frostclimb-web-'));
let board;
try {
    board = await startBoard(dir);
    assert.match(board.said(), /\/play serves the browser build in /);
    const url = `http://127.0.0.1:${board.port}/play/`;
    await withBrowser({ width: 412, height: 915 }, async (b) => {
        const response = await b.open(url);
        assert.equal(response.status(), 200);
        const ready = await b.waitForConsole(/fixture ready/, 15000);
        assert.match(ready, /isolated=true shared=true/, 'the /play headers isolate the page');
        assert.equal(await b.evaluate(() => self.crossOriginIsolated), true);
        assert.match(await b.waitForConsole(/^log: (player|api) /, 10000), /player 200 /,
                     'the API takes a JSON POST from the page of its own origin');
        assert.match(await b.waitForConsole(/^log: (top|api) /, 10000), /top 200 /);
        assert.equal(isBlank(await b.screenshot(join(dir, 'before.png'))), true,
                     'one colour before any tap');
        await b.tap(206, 457);
        assert.match(await b.waitForConsole(/^log: tap /, 5000), /tap 206 457/);
        const after = await b.screenshot(join(dir, 'after.png'));
        assert.equal(isBlank(after), false, 'the tap is drawn');
        assert.deepEqual(b.lines.filter((l) => l.startsWith('pageerror')), []);
    });
    console.log('passed: load, console, isolation, API, tap, screenshot');
} catch (e) {
    console.error(e);
    process.exitCode = 1;
} finally {
    await board?.stop();
    rmSync(dir, { recursive: true, force: true });
}

process.exit(process.exitCode ?? 0);
