// Records built to stall a viewer: 200,000 repeats of one label, a 50 MB
// comment, 60,000 whole-board rectangles on the largest board. In each of the
// viewer's modes, the viewer's own work (the page's script time, as Chromium
// counts it) to open one must stay under 2 s, as must each step to its end
// and back, with a heap under 200 MB; the bounds are far above what it needs,
// so that a slow machine passes and a return of quadratic work does not. The
// whole load, mostly the browser reading a 50 MB attribute, is bounded loosely.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { makePage, launchBrowser } = require('./harness.js');

const RECORDS = [
    ['200,000 repeated labels', () => '(;GM[1]SZ[19]' + 'LB[aa:x]'.repeat(200000) + ';B[dd];W[pp])'],
    ['a 50 MB comment', () => '(;GM[1]SZ[19]C[' + 'comment '.repeat(50 * 131072) + '];B[dd];W[pp])'],
    ['60,000 rectangles on 52x52', () => '(;GM[1]SZ[52]' + 'AB[aa:ZZ]'.repeat(60000) + ';W[aa];B[ZZ])'],
];
const MODES = [
    ['plain', ''], ['problem', 'QS[1]CL[1]'], ['trial moves, opened at the end', 'GO[3]CL[2]'],
];
const LIMIT_MS = 2000;
const HEAP_LIMIT = 200 * 1048576;
const PAGE_LIMIT_MS = 15000;

let browser;
test.before(async () => {
    browser = await launchBrowser();
});
test.after(async () => {
    await browser.close();
});

async function openInEveryMode(what, build) {
    const base = build();
    for (const [mode, settings] of MODES) {
        const made = makePage(base.replace('GM[1]', 'GM[1]' + settings));
        const context = await browser.newContext({ viewport: { width: 1000, height: 800 } });
        const page = await context.newPage();
        const problems = [];
        page.on('console', (m) => problems.push(m.type() + ': ' + m.text()));
        page.on('pageerror', (e) => problems.push('exception: ' + e.message));
        try {
            const cdp = await context.newCDPSession(page);
            await cdp.send('Performance.enable');
            let start = Date.now();
            await page.goto(made.url);
            await page.waitForSelector('.tervanil-viewer svg', { timeout: 30000 });
            const loaded = Date.now() - start;
            const metrics = (await cdp.send('Performance.getMetrics')).metrics;
            const opened = Math.round(1000 * metrics.find((m) => m.name === 'ScriptDuration').value);
            const heap = (await cdp.send('Runtime.getHeapUsage')).usedSize;
            const steps = [];
            for (const key of ['End', 'Home', 'End']) {
                const before = await page.getAttribute('.tervanil-viewer', 'data-move');
                start = Date.now();
                await page.keyboard.press(key);
                await page.evaluate(() => document.body.getBoundingClientRect());
                steps.push([key, Date.now() - start, before]);
            }
            const label = what + ', ' + mode + ': page loaded in ' + loaded + ' ms, viewer script ' +
                opened + ' ms, heap ' +
                (heap / 1048576).toFixed(0) + ' MB, steps ' + steps.map((s) => s[1] + ' ms').join(' ');
            console.log('# ' + label);
            assert.ok(opened < LIMIT_MS, label);
            assert.ok(loaded < PAGE_LIMIT_MS, label);
            assert.ok(heap < HEAP_LIMIT, label);
            for (const [key, ms] of steps)
                assert.ok(ms < LIMIT_MS, key + ': ' + label);
            assert.equal(await page.locator('.tervanil-viewer').count(), 1);
            assert.deepEqual(problems, [], label);
        } finally {
            await context.close();
            fs.rmSync(made.folder, { recursive: true, force: true });
        }
    }
}

for (const [what, build] of RECORDS)
    test('a record of ' + what + ' opens and steps quickly in every mode', () => openInEveryMode(what, build));
