#!/usr/bin/env node
// The in-page viewer in headless Chromium on a 1,000-move game with
// variations and comments, written into a page by tervanil-cli: prints the
// page's first paint and the time from a key press to the board laid out, a
// step at a time, over moves 900 to 1000 (forward) and back.
//
// Usage: node bench/viewer_browser_bench.js [--cli PATH] [--runs N] [--moves N]
//          [--cpu-slowdown N] [--script FILE]
// --cli defaults to $TERVANIL_CLI_PATH, else build/dev/cli/tervanil-cli;
// --cpu-slowdown has Chromium slow its CPU as for a phone; --script puts
// another viewer script beside the page, to compare with it.
// Needs playwright-core (tests/browser, scripts/install-deps) and
// /usr/bin/chromium (or $TERVANIL_BROWSER).
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { pathToFileURL } = require('node:url');

const root = path.resolve(__dirname, '..');
const { chromium } = require(path.join(root, 'tests', 'browser', 'node_modules', 'playwright-core'));

function option(name, fallback) {
    const at = process.argv.indexOf('--' + name);
    return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

// Resolved here: the CLI runs in the record's folder.
const cli = path.resolve(
    option('cli', process.env.TERVANIL_CLI_PATH || path.join(root, 'build', 'dev', 'cli', 'tervanil-cli')));
const runs = Number(option('runs', 5));
const moves = Number(option('moves', 1000));
const slowdown = Number(option('cpu-slowdown', 1));
const script = option('script', null);

// A game on 19x19 from a fixed seed: moves on empty points where it can,
// a two-move variation every 25 moves and a comment every 10.
function record() {
    const letters = 'abcdefghijklmnopqrs';
    const taken = new Set();
    let seed = 12345;
    const next = () => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return seed >> 8;
    };
    const point = () => {
        for (let tries = 0; tries < 50; tries++) {
            const p = letters[next() % 19] + letters[next() % 19];
            if (!taken.has(p))
                return p;
        }
        return letters[next() % 19] + letters[next() % 19];
    };
    let text = '(;GM[1]FF[4]SZ[19]PB[Black]PW[White]C[A long game with variations.]';
    let close = '';
    for (let i = 0; i < moves; i++) {
        const color = i % 2 ? 'W' : 'B';
        const p = point();
        taken.add(p);
        let node = ';' + color + '[' + p + ']';
        if (i % 10 === 9)
            node += 'C[Move ' + (i + 1) + ']';
        if (i % 25 === 24 && i + 1 < moves) {
            const other = i % 2 ? 'B' : 'W';
            // The main line goes on as the first variation, the side line after it.
            text += node + '\n(';
            close = ')\n(;' + other + '[' + point() + '];' + color + '[' + point() + ']C[a side line])' + close;
        } else {
            text += node + (i % 10 === 9 ? '\n' : '');
        }
    }
    return text + close + ')\n';
}

function writePage() {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tervanil-viewer-bench-'));
    fs.writeFileSync(path.join(folder, 'long.sgf'), record());
    const run = spawnSync(cli, ['--quiet', '--fallback', 'viewer'], { cwd: folder, encoding: 'utf8' });
    if (run.status !== 0)
        throw new Error('tervanil-cli failed (' + run.status + '): ' + run.stderr);
    const pages = ['TervanilOB', 'TervanilQM'].map((sub) => path.join(folder, sub)).find((sub) => fs.existsSync(sub));
    if (script)
        fs.copyFileSync(script, path.join(pages, 'tervanil-viewer.js'));
    return { folder, url: pathToFileURL(path.join(pages, 'long.htm')).href };
}

// Steps COUNT times with KEY, each timed from the key's event to the layout
// that follows it; returns the times in ms.
function steps([key, count]) {
    const times = [];
    const board = document.querySelector('.tervanil-viewer');
    for (let i = 0; i < count; i++) {
        const start = performance.now();
        document.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
        board.getBoundingClientRect();
        document.body.offsetHeight;
        times.push(performance.now() - start);
    }
    return times;
}

const median = (list) => {
    const sorted = list.slice().sort((a, b) => a - b);
    return sorted[sorted.length >> 1];
};
const summary = (list) => {
    const sorted = list.slice().sort((a, b) => a - b);
    const mean = list.reduce((a, b) => a + b, 0) / list.length;
    return 'min ' + sorted[0].toFixed(3) + '  median ' + median(list).toFixed(3) + '  mean ' + mean.toFixed(3) + '  p95 ' +
        sorted[Math.floor(sorted.length * 0.95)].toFixed(3) + '  max ' + sorted[sorted.length - 1].toFixed(3) + ' ms';
};

async function main() {
    const page0 = writePage();
    const browser = await chromium.launch({
        executablePath: process.env.TERVANIL_BROWSER || '/usr/bin/chromium',
        headless: true,
        args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    const paints = [];
    const forward = [];
    const back = [];
    try {
        for (let run = 0; run < runs; run++) {
            const context = await browser.newContext({ viewport: { width: 1100, height: 800 } });
            const page = await context.newPage();
            const problems = [];
            page.on('pageerror', (e) => problems.push(e.message));
            if (slowdown > 1) {
                const cdp = await context.newCDPSession(page);
                await cdp.send('Emulation.setCPUThrottlingRate', { rate: slowdown });
            }
            await page.goto(page0.url);
            await page.waitForSelector('.tervanil-viewer svg');
            paints.push(await page.evaluate(() => {
                const paint = performance.getEntriesByName('first-contentful-paint')[0];
                return paint ? paint.startTime : NaN;
            }));
            // The move shown, from the status line, which every version of the viewer has.
            const shown = async () => /^Move (\d+)/.exec(await page.textContent('.tervanil-viewer .tv-status'))[1];
            await page.evaluate(steps, ['ArrowRight', 900]);
            const at = await shown();
            forward.push(...await page.evaluate(steps, ['ArrowRight', 100]));
            const end = await shown();
            back.push(...await page.evaluate(steps, ['ArrowLeft', 100]));
            if (problems.length || at !== '900' || end !== String(moves))
                throw new Error('the viewer went wrong: ' + [at, end, ...problems].join(', '));
            await context.close();
        }
    } finally {
        await browser.close();
        fs.rmSync(page0.folder, { recursive: true, force: true });
    }
    console.log('viewer in Chromium: ' + moves + '-move game with variations, ' + runs + ' runs' +
                (slowdown > 1 ? ', CPU slowed ' + slowdown + 'x' : '') + (script ? ', script ' + script : ''));
    console.log('first contentful paint      median ' + median(paints).toFixed(1) + ' ms');
    console.log('step on, moves 900-1000     ' + summary(forward));
    console.log('step back, moves 1000-900   ' + summary(back));
}

main().catch((e) => {
    console.error(e.message);
    process.exit(1);
});
