// A site made by tervanil-cli --site, in headless Chromium from file://: the
// index sorts and filters, a page in a subfolder draws its board and its links
// lead where they say, hostile record text stays text, and nothing reaches the
// console.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { pathToFileURL } = require('node:url');
const { launchBrowser, openPage } = require('./harness.js');

const HOSTILE = '<img src=x onerror=alert(1)>';
const RECORDS = {
    'top.sgf': '(;GM[1]SZ[9]PB[' + HOSTILE + ']PW[Zed]DT[2024-05-01];B[ee];W[gc])',
    'a/coll.sgf': '(;GM[1]SZ[9]GN[First]PB[Mori];B[aa])\n(;GM[1]SZ[9]PB[Baba]PW[Ito];B[bb];W[cc];B[dd])',
    'a/b/deep.sgf': '(;GM[1]FF[4]SZ[9]PB[Aoki]PW[Sato]RE[W+3.5]\n' +
        ';B[ee];W[gc];B[cg];W[cc];B[gg];W[eg];B[ge];W[ec];B[dd];W[fd]\n;B[ff];W[dg])',
};

let browser;
let folder;
let site;
test.before(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tervanil-site-'));
    for (const [name, record] of Object.entries(RECORDS)) {
        fs.mkdirSync(path.join(folder, 'src', path.dirname(name)), { recursive: true });
        fs.writeFileSync(path.join(folder, 'src', name), record);
    }
    site = path.join(folder, 'out');
    const run = spawnSync(process.env.TERVANIL_CLI_PATH, ['--quiet', '-C', 'src', '--site', 'out'],
                          { cwd: folder, encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    browser = await launchBrowser();
});
test.after(async () => {
    await browser.close();
    fs.rmSync(folder, { recursive: true, force: true });
});

function urlOf(file) {
    return pathToFileURL(path.join(site, file)).href;
}

async function withPage(file, body) {
    const opened = await openPage(browser, urlOf(file));
    try {
        await body(opened.page);
        assert.deepEqual(opened.problems, []);
    } finally {
        await opened.close();
    }
}

// The texts of one column of the rows shown, in their order.
async function column(page, index) {
    return page.$$eval('table.tervanil-index tbody tr:not([hidden])',
                       (rows, i) => rows.map((row) => row.cells[i].textContent), index);
}

test('the index sorts by a click on a column head and filters by the search box', async () => {
    await withPage('index.htm', async (page) => {
        assert.deepEqual(await column(page, 1),
                         ['top.sgf', 'coll.sgf, game 1', 'coll.sgf, game 2', 'deep.sgf']);
        await page.click('th:nth-child(8) button');
        assert.deepEqual(await column(page, 7), ['1', '2', '3', '12']);
        assert.equal(await page.getAttribute('th:nth-child(8)', 'aria-sort'), 'ascending');
        await page.click('th:nth-child(8) button');
        assert.deepEqual(await column(page, 7), ['12', '3', '2', '1']);
        await page.click('th:nth-child(3) button');
        assert.deepEqual(await column(page, 2), [HOSTILE, 'Aoki', 'Baba', 'Mori']);
        await page.fill('input.tervanil-search', 'sato');
        assert.deepEqual(await column(page, 1), ['deep.sgf']);
        await page.fill('input.tervanil-search', 'coll');
        assert.deepEqual(await column(page, 1), ['coll.sgf, game 2', 'coll.sgf, game 1'],
                         'in the order sorted by black');
        await page.fill('input.tervanil-search', '');
        assert.equal((await column(page, 1)).length, 4);
    });
});

test('hostile record text is text in the index and the heading, never an element', async () => {
    await withPage('index.htm', async (page) => {
        assert.equal(await page.locator('img').count(), 0);
        assert.equal(await page.textContent('tbody tr:first-child td:nth-child(3)'), HOSTILE);
    });
    await withPage('top.htm', async (page) => {
        assert.equal(await page.locator('img').count(), 0);
        assert.equal(await page.textContent('h1.tervanil-heading'), HOSTILE + ' (B) vs Zed (W)');
    });
});

test('a page in a subfolder draws its board and its links lead to the site', async () => {
    await withPage('a/b/deep.htm', async (page) => {
        assert.equal(await page.textContent('h1.tervanil-heading'), 'Aoki (B) vs Sato (W)');
        assert.equal(await page.locator('.tervanil-viewer svg').count(), 1, 'the board is drawn');
        await page.keyboard.press('End');
        assert.equal(await page.locator('.tervanil-viewer .tv-stone').count(), 12);
        await page.click('a[rel=prev]');
        assert.equal(page.url(), urlOf('a/coll.htm'));
        assert.equal(await page.locator('.tervanil-viewer svg').count(), 1);
        await page.click('a[rel=next]');
        assert.equal(page.url(), urlOf('a/b/deep.htm'));
        await page.click('a[rel=index]');
        assert.equal(page.url(), urlOf('index.htm'));
        await page.click('text=deep.sgf');
        assert.equal(page.url(), urlOf('a/b/deep.htm'));
    });
});
