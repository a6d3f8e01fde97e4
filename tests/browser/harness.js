// What the browser tests share: pages with the viewer in a temporary folder,
// one headless Chromium, and reading and clicking the board the viewer draws.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const { spawnSync } = require('node:child_process');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { chromium } = require('playwright-core');

const browserPath = process.env.TERVANIL_BROWSER || '/usr/bin/chromium';

// The converter the tests run, built beside them.
function cliPath() {
    const cli = process.env.TERVANIL_CLI_PATH;
    if (!cli || !fs.existsSync(cli))
        throw new Error('TERVANIL_CLI_PATH names no tervanil-cli: ' + cli);
    return cli;
}

// Writes RECORD (a string or bytes) as NAME.sgf into a new temporary folder and
// has tervanil-cli write its page below, with the viewer script beside it (the
// default options keep the record's own root settings; `fallback` 'diagram'
// writes the page without the viewer); returns the page's file URL, the folder
// and the page file.
function makePage(record, options = {}) {
    const cli = cliPath();
    const name = options.name || 'game';
    const bytes = Buffer.isBuffer(record) ? record : Buffer.from(record, 'utf8');
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tervanil-viewer-'));
    fs.writeFileSync(path.join(folder, name + '.sgf'), bytes);
    const fallback = options.fallback || 'viewer';
    const run = spawnSync(cli, ['--quiet', '--fallback', fallback, ...(options.cliArgs || [])],
                          { cwd: folder, encoding: 'utf8' });
    if (run.status !== 0)
        throw new Error('tervanil-cli failed (' + run.status + '): ' + run.stderr);
    const pages = ['TervanilOB', 'TervanilQM'].map((sub) => path.join(folder, sub))
        .find((sub) => fs.existsSync(sub));
    const file = path.join(pages, name + '.htm');
    return { url: pathToFileURL(file).href, folder, file };
}

async function launchBrowser() {
    return chromium.launch({
        executablePath: browserPath,
        headless: true,
        args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
}

// A fresh page that records every console error and uncaught exception.
async function openPage(browser, url, viewport = { width: 1000, height: 800 }, options = {}) {
    const context = await browser.newContext({ viewport, ...options });
    const page = await context.newPage();
    const problems = [];
    page.on('console', (message) => {
        if (message.type() === 'error' || message.type() === 'warning')
            problems.push(message.type() + ': ' + message.text());
    });
    page.on('pageerror', (error) => problems.push('exception: ' + error.message));
    await page.goto(url);
    return { page, problems, close: () => context.close() };
}

// The board as the viewer draws it: { stones: {"x,y": "b"|"w"}, numbers: [text] }, read
// from the data-point and data-kind of what it drew; x and y count from the
// board's top left corner, wherever the view is cropped.
async function readBoard(page) {
    return page.evaluate(() => {
        const at = (code) => (code >= 97 ? code - 97 : code - 39);
        const stones = {};
        for (const el of document.querySelectorAll('.tervanil-viewer [data-kind^="stone-"]')) {
            const point = el.getAttribute('data-point');
            stones[at(point.charCodeAt(0)) + ',' + at(point.charCodeAt(1))] =
                el.getAttribute('data-kind') === 'stone-b' ? 'b' : 'w';
        }
        const numbers = [...document.querySelectorAll('.tervanil-viewer [data-kind="number"]')]
            .map((t) => t.textContent);
        return { stones, numbers };
    });
}

// The kinds drawn on one point, by its SGF coordinate: ['stone-b', 'triangle'].
async function kindsAt(page, point) {
    return page.$$eval('.tervanil-viewer [data-point="' + point + '"]',
                       (all) => all.map((el) => el.getAttribute('data-kind')).sort());
}

// Clicks the point x, y of the board (from its top left corner), through the
// grid the viewer drew for the part of the board it shows.
async function clickPoint(page, x, y, modifiers = []) {
    const at = await page.evaluate(([px, py]) => {
        const svg = document.querySelector('.tervanil-viewer svg');
        const lines = svg.querySelectorAll('.tv-grid line');
        const origin = +lines[0].getAttribute('x1');
        const cell = +lines[1].getAttribute('x1') - origin;
        const left = +svg.getAttribute('data-x0');
        const top = +svg.getAttribute('data-y0');
        const box = svg.viewBox.baseVal;
        const rect = svg.getBoundingClientRect();
        return {
            x: rect.left + (origin + (px - left) * cell) * rect.width / box.width,
            y: rect.top + (origin + (py - top) * cell) * rect.height / box.height,
        };
    }, [x, y]);
    for (const key of modifiers)
        await page.keyboard.down(key);
    await page.mouse.click(at.x, at.y);
    for (const key of modifiers)
        await page.keyboard.up(key);
}

// Writes a page for RECORD, opens it (with HASH, at VIEWPORT, with the browser
// context OPTIONS), runs BODY(page, made, opened) and checks that nothing reached
// the console on the way.
async function withPage(browser, record, body, { hash = '', viewport, fallback, context } = {}) {
    const made = makePage(record, { fallback });
    const opened = await openPage(browser, made.url + hash, viewport, context);
    try {
        await body(opened.page, made, opened);
        assert.deepEqual(opened.problems, []);
    } finally {
        await opened.close();
        fs.rmSync(made.folder, { recursive: true, force: true });
    }
}

async function statusText(page) {
    return page.textContent('.tervanil-viewer .tv-status');
}

// Who writes the test pages, for the test log.
module.exports = { makePage, launchBrowser, openPage, withPage, readBoard, kindsAt, clickPoint, statusText };
