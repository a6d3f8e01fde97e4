// Draws the index of a site in headless Chromium and saves it as a PNG, for
// the README: node scripts/site-screenshot.js SITE/index.htm docs/site-index.png
// (playwright-core from tests/browser/node_modules, Chromium at /usr/bin/chromium).
'use strict';

const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { chromium } = require(path.join(__dirname, '..', 'tests', 'browser', 'node_modules',
                                       'playwright-core'));

async function main() {
    const [index, output] = process.argv.slice(2);
    if (!index || !output)
        throw new Error('usage: node scripts/site-screenshot.js SITE/index.htm OUTPUT.png');
    const browser = await chromium.launch({
        executablePath: process.env.TERVANIL_BROWSER || '/usr/bin/chromium',
        args: ['--headless', '--no-sandbox', '--disable-gpu'],
    });
    try {
        const page = await browser.newPage({ viewport: { width: 1000, height: 400 } });
        await page.goto(pathToFileURL(path.resolve(index)).href);
        // As a visitor leaves it: sorted by date, the newest first.
        await page.click('th:nth-child(6) button');
        await page.click('th:nth-child(6) button');
        await page.screenshot({ path: output, fullPage: true });
    } finally {
        await browser.close();
    }
}

main().catch((error) => {
    console.error(error.message);
    process.exit(1);
});
