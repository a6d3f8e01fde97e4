// The viewer as a teacher publishes with it, in headless Chromium on pages that
// tervanil-cli writes from small records: markup in place of move numbers, the
// game tree, Up and Down, ST, addresses inside variations, problems, crop,
// collections, what screen readers hear, and the comforts around the board.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launchBrowser, withPage: openWith, openPage, kindsAt, clickPoint, statusText } =
    require('./harness.js');

const fixtures = path.resolve(__dirname, '..', 'fixtures', 'viewer');
const TEACHING = fs.readFileSync(path.join(fixtures, 'teaching.sgf'));
const PROBLEM = fs.readFileSync(path.join(fixtures, 'problem.sgf'));

let browser;
test.before(async () => {
    browser = await launchBrowser();
});
test.after(async () => {
    await browser.close();
});

const withPage = (record, body, options) => openWith(browser, record, body, options);

async function press(page, key, times = 1) {
    for (let i = 0; i < times; i++)
        await page.keyboard.press(key);
}

const rootData = (page, name) => page.getAttribute('.tervanil-viewer', 'data-' + name);
const count = (page, selector) => page.locator('.tervanil-viewer ' + selector).count();
const textsOf = (page, selector) => page.locator('.tervanil-viewer ' + selector).allTextContents();

test('marks replace move numbers, and a number comes back when its mark goes', async () => {
    await withPage(TEACHING, async (page) => {
        await press(page, 'ArrowRight', 5);
        assert.deepEqual(await kindsAt(page, 'jd'), ['stone-b', 'triangle']);
        assert.deepEqual(await kindsAt(page, 'dd'), ['stone-b', 'triangle']);
        assert.deepEqual(await kindsAt(page, 'jg'), ['number', 'stone-b']);
        await press(page, 'ArrowRight');
        const cases = [
            ['jd', ['number', 'stone-b']], ['jj', ['square', 'stone-w']], ['dj', ['square', 'stone-w']],
            ['jg', ['circle', 'stone-b']], ['gj', ['number', 'stone-w']], ['hg', ['label']], ['aa', []],
        ];
        for (const [point, kinds] of cases)
            assert.deepEqual(await kindsAt(page, point), kinds, point);
        assert.deepEqual(await textsOf(page, '[data-kind="label"]'), ['a', 'b']);
        assert.equal(await rootData(page, 'move'), '6');
        assert.equal(await rootData(page, 'to-play'), 'B');
        // Two variations start on C7: both letters show there.
        assert.equal(await page.textContent('[data-point="cg"][data-kind="variation"]'), 'AC');
        assert.equal(await page.textContent('[data-point="gg"][data-kind="variation"]'), 'B');
        await press(page, 'ArrowRight');
        assert.deepEqual(await kindsAt(page, 'dj'), ['cross', 'stone-w']);
        assert.equal(await count(page, '[data-kind="arrow"]'), 1);
        assert.equal(await count(page, '[data-kind="variation"]'), 0);
        assert.match(await statusText(page), /Main line$/);
    });
});

test('dimmed points, lines, a pass shown over the board, territory at the end', async () => {
    await withPage(TEACHING, async (page) => {
        await press(page, 'ArrowRight', 10);
        assert.equal(await count(page, '[data-kind="dim"]'), 4 * 13);
        assert.equal(await count(page, '[data-kind="line"]'), 1);
        assert.equal(await count(page, '[data-kind="arrow"]'), 0);
        assert.ok(await page.locator('.tv-pass').isHidden());
        await press(page, 'ArrowRight');
        assert.equal(await page.locator('.tv-pass').textContent(), 'Black passes');
        assert.ok(await page.locator('.tv-pass').isVisible());
        assert.equal(await rootData(page, 'move'), '11');
        await press(page, 'ArrowRight');
        assert.equal(await rootData(page, 'move'), '12');
        assert.equal(await count(page, '[data-kind="territory-b"]'), 9);
        assert.equal(await count(page, '[data-kind="territory-w"]'), 9);
        assert.equal(await count(page, '[data-kind="dim"]'), 4 * 13, 'DD holds until changed');
        await press(page, 'Home');
        assert.equal(await count(page, '[data-point]'), 0);
    });
});

test('the card, with the result kept back until asked', async () => {
    await withPage(TEACHING, async (page) => {
        const card = await page.textContent('.tv-card');
        for (const part of ['Lesson 3', 'Student (5k)', 'Teacher (3d)', 'Club room', 'Japanese', '1800 s',
                            '5x30 byo-yomi', 'Club lessons', 'Opening ideas', '6.5'])
            assert.ok(card.includes(part), part);
        assert.ok(!card.includes('W+R'));
        await page.getByRole('button', { name: 'Show the result' }).click();
        assert.ok((await page.textContent('.tv-card')).includes('W+R'));
    });
});

test('the game tree follows the node shown; clicks, Up and Down move through it', async () => {
    await withPage(TEACHING, async (page) => {
        const tree = page.getByRole('tree');
        assert.equal(await tree.getByRole('treeitem').count(), 16);
        const selected = () => page.getAttribute('[role="treeitem"][aria-selected="true"]', 'aria-label');
        assert.equal(await selected(), 'Start, comment');
        await press(page, 'ArrowRight', 6);
        assert.equal(await selected(), 'Move 6, White G4, comment, 3 variations');
        await press(page, 'ArrowDown');
        assert.equal(await page.getAttribute('.tv-variation[aria-pressed="true"]', 'aria-label') ??
                     await page.textContent('.tv-variation[aria-pressed="true"]'), 'B G7');
        await press(page, 'ArrowRight');
        assert.equal(await statusText(page), 'Move 7: Black G7. White to play. Centre');
        await press(page, 'ArrowDown');
        assert.equal(await statusText(page), 'Move 7: Black C7. White to play. Same point, other idea');
        await press(page, 'ArrowUp', 2);
        assert.match(await statusText(page), /Main line$/);
        await tree.getByRole('treeitem', { name: 'Move 8, White C6' }).click();
        assert.equal(await statusText(page), 'Move 8: White C6. Black to play.');
        assert.equal(await selected(), 'Move 8, White C6');
    });
});

test('an address taken inside a variation reopens the same position', async () => {
    await withPage(TEACHING, async (page) => {
        await press(page, 'ArrowRight', 6);
        await press(page, 'ArrowDown');
        await press(page, 'ArrowRight', 2);
        await page.waitForURL((url) => url.href.endsWith('#v8.7.1'), { timeout: 5000 });
        const url = page.url();
        const status = await statusText(page);
        const board = await page.$$eval('[data-point]', (all) => all.map((e) =>
            e.getAttribute('data-point') + e.getAttribute('data-kind')).sort());
        const again = await openPage(browser, url);
        try {
            assert.equal(await statusText(again.page), status);
            assert.deepEqual(await again.page.$$eval('[data-point]', (all) => all.map((e) =>
                e.getAttribute('data-point') + e.getAttribute('data-kind')).sort()), board);
            await press(again.page, 'ArrowLeft');
            await again.page.waitForURL((now) => now.href.endsWith('#v7.7.1'), { timeout: 5000 });
            await press(again.page, 'ArrowLeft');
            await again.page.waitForURL((now) => now.href.endsWith('#6'), { timeout: 5000 });
            assert.deepEqual(again.problems, []);
        } finally {
            await again.close();
        }
    });
});

test('ST: variations of the siblings, or buttons without letters on the board', async () => {
    const record = (st) => '(;SZ[9]ST[' + st + '];B[ee](;W[gc])(;W[cg]))';
    await withPage(record(1), async (page) => {
        await press(page, 'ArrowRight');
        assert.equal(await count(page, '.tv-variation'), 0);
        await press(page, 'ArrowRight');
        assert.deepEqual(await textsOf(page, '.tv-variation'), ['A G7', 'B C3']);
        assert.equal(await page.textContent('[data-point="cg"][data-kind="variation"]'), 'B');
        await page.locator('.tv-variation').nth(1).click();
        assert.equal(await statusText(page), 'Move 2: White C3. Black to play.');
    });
    await withPage(record(2), async (page) => {
        await press(page, 'ArrowRight');
        assert.deepEqual(await textsOf(page, '.tv-variation'), ['A G7', 'B C3']);
        assert.equal(await count(page, '[data-kind="variation"]'), 0);
    });
});

test('side to move: White after handicap stones, PL where given', async () => {
    const cases = [
        ['(;SZ[9]HA[2]AB[cc][gg];W[ee])', 'W'], ['(;SZ[9]AB[cc];W[ee])', 'W'],
        ['(;SZ[9]HA[2]AB[cc][gg]PL[B])', 'B'], ['(;SZ[9];B[ee])', 'B'],
    ];
    for (const [record, side] of cases) {
        await withPage(record, async (page) => {
            assert.equal(await rootData(page, 'to-play'), side, record);
            assert.match(await statusText(page), new RegExp((side === 'W' ? 'White' : 'Black') + ' to play'));
        });
    }
});

test('a problem names no answer before it ends, gives its verdict, and starts over', async () => {
    await withPage(PROBLEM, async (page) => {
        const hidden = async () => {
            assert.equal(await count(page, '.tv-variation'), 0);
            assert.equal(await count(page, '[data-kind="variation"]'), 0);
            assert.equal(await page.getByRole('treeitem').count(), 1);
            const text = await page.textContent('.tervanil-viewer');
            for (const point of ['Q19', 'R19', 'P18'])
                assert.ok(!text.includes(point), point);
        };
        await hidden();
        assert.equal(await rootData(page, 'to-play'), 'B');
        await press(page, 'End');
        assert.equal(await rootData(page, 'move'), '0', 'steps go nowhere the reader has not played');
        await clickPoint(page, 14, 3);
        assert.equal(await rootData(page, 'verdict'), 'wrong');
        assert.equal(await count(page, '[data-kind="cross"].tv-wrong-mark'), 1);
        await clickPoint(page, 16, 0);
        assert.equal(await rootData(page, 'verdict'), 'wrong');
        assert.match(await page.textContent('.tv-message'), /^Wrong: this line fails/);
        assert.equal(await page.getByRole('treeitem').count(), 8, 'the tree opens when the line ends');
        await page.getByRole('button', { name: 'Start the problem over' }).click();
        assert.equal(await rootData(page, 'verdict'), null);
        await hidden();
        await clickPoint(page, 17, 0);
        assert.equal(await rootData(page, 'verdict'), null);
        assert.equal(await rootData(page, 'move'), '2');
        await clickPoint(page, 15, 1);
        assert.equal(await rootData(page, 'verdict'), 'right');
        assert.match(await page.textContent('.tv-message'), /^Right/);
        await page.getByRole('button', { name: 'Start the problem over' }).click();
        await page.getByRole('button', { name: 'Show the answer and every variation' }).click();
        assert.equal(await rootData(page, 'move'), '3');
        assert.equal(await page.textContent('.tv-comment'), 'RIGHT: two eyes.');
    });
});

test('a problem is cropped to its stones with two lines of margin, or to VW', async () => {
    const cases = [
        [PROBLEM, { x0: '10', y0: '0', columns: 9, rows: 6 }],
        ['(;SZ[19]VW[aa:ee];B[cc])', { x0: '0', y0: '0', columns: 5, rows: 5 }],
        ['(;SZ[19]QS[1]VW[pp:ss]AB[aa](;B[qq]))', { x0: '15', y0: '15', columns: 4, rows: 4 }],
        ['(;SZ[9]QS[1]AB[ee](;B[ef]))', { x0: '2', y0: '2', columns: 5, rows: 6 }],
    ];
    for (const viewport of [{ width: 1000, height: 800 }, { width: 390, height: 844 }]) {
        for (const [record, view] of cases) {
            await withPage(record, async (page) => {
                const svg = page.locator('.tervanil-viewer svg');
                assert.equal(await svg.getAttribute('data-x0'), view.x0);
                assert.equal(await svg.getAttribute('data-y0'), view.y0);
                assert.equal(await page.locator('.tv-grid line').count(), view.columns + view.rows);
                const box = await svg.boundingBox();
                assert.ok(box.width <= viewport.width, 'fits the screen');
            }, { viewport });
        }
    }
});

test('a collection offers every game; the address names the game', async () => {
    const record = '(;GM[1]SZ[9]PB[Ann]PW[Bo];B[ee])\n(;GM[1]SZ[13]GN[Second game];B[cc];W[dd])\n';
    await withPage(record, async (page) => {
        const chooser = page.getByRole('combobox', { name: 'Game of this collection' });
        assert.deepEqual(await chooser.locator('option').allTextContents(), ['1. Ann - Bo', '2. Second game']);
        await chooser.selectOption('1');
        assert.ok((await page.textContent('.tv-card')).includes('Second game'));
        assert.equal(await page.locator('.tv-grid line').count(), 26);
        await press(page, 'End');
        await page.waitForURL((url) => url.href.endsWith('#g2/2'), { timeout: 5000 });
        await chooser.selectOption('0');
        await page.waitForURL((url) => url.href.endsWith('#0'), { timeout: 5000 });
    });
    await withPage(record, async (page) => {
        assert.equal(await page.inputValue('.tv-games'), '1');
        assert.equal(await rootData(page, 'move'), '1');
        assert.equal(await statusText(page), 'Move 1: Black C11. White to play.');
    }, { hash: '#g2/1' });
});

test('screen readers hear each step and its captures', async () => {
    await withPage('(;SZ[5];B[ba];W[aa];B[ab];W[])', async (page) => {
        assert.equal(await page.getAttribute('.tv-status', 'aria-live'), 'polite');
        await press(page, 'ArrowRight', 3);
        assert.equal(await statusText(page), 'Move 3: Black A4, captures 1. White to play. Captures: Black 1, White 0.');
        assert.equal(await page.getAttribute('.tervanil-viewer svg', 'aria-label'),
                     'Go board, 5 by 5. Black A4, captures 1.');
        await press(page, 'ArrowRight');
        assert.match(await statusText(page), /^Move 4: White passes\./);
    });
});

test('a long comment shows its first 64 KiB and a button for the rest', async () => {
    const record = '(;SZ[9]C[' + 'x'.repeat(70000) + 'END];B[ee]C[short])';
    await withPage(record, async (page) => {
        const shown = await page.textContent('.tv-comment span');
        assert.equal(shown.length, 65536 + 4);
        assert.ok(!shown.includes('END'));
        await page.getByRole('button', { name: 'Show the rest (4467 characters)' }).click();
        assert.ok((await page.textContent('.tv-comment span')).endsWith('xEND'));
        await press(page, 'ArrowRight');
        assert.equal(await page.textContent('.tv-comment span'), 'short');
        assert.ok(await page.locator('.tv-comment button').isHidden());
    });
});

test('autoplay steps on its own until paused', async () => {
    await withPage('(;SZ[9];B[ee];W[gc];B[cg];W[cc];B[gg];W[eg];B[ge];W[ec])', async (page) => {
        await page.selectOption('.tv-controls select', '500');
        const play = page.getByRole('button', { name: 'Play the moves one by one' });
        await play.click();
        assert.equal(await play.getAttribute('aria-pressed'), 'true');
        await page.waitForFunction(() => +document.querySelector('.tervanil-viewer').dataset.move >= 2);
        await play.click();
        assert.equal(await play.textContent(), 'Play');
        const stopped = await rootData(page, 'move');
        await page.waitForTimeout(1200);
        assert.equal(await rootData(page, 'move'), stopped);
    });
});

test('every control is reached by Tab and shows a focus ring', async () => {
    await withPage(TEACHING, async (page) => {
        const reached = new Set();
        for (let i = 0; i < 20; i++) {
            await page.keyboard.press('Tab');
            const focus = await page.evaluate(() => {
                const el = document.activeElement;
                if (el === document.body)
                    return { name: 'body', ring: '' };
                const style = getComputedStyle(el);
                return { name: el.getAttribute('aria-label') || el.textContent.slice(0, 20),
                         ring: style.outlineStyle + ' ' + style.outlineWidth };
            });
            reached.add(focus.name);
            if (focus.name !== 'body' && focus.name !== 'game.sgf')
                assert.equal(focus.ring, 'solid 3px', focus.name);
        }
        for (const name of ['First move (Home)', 'Last move (End)', 'Play the moves one by one',
                            'Seconds a move when playing', 'Show or hide coordinates', 'Game tree',
                            'Show the result'])
            assert.ok(reached.has(name), name);
    });
});

test('a swipe across the board steps on or back', async () => {
    await withPage('(;SZ[9];B[ee];W[gc];B[cg])', async (page) => {
        const swipe = (from, to) => page.evaluate(([a, b]) => {
            const svg = document.querySelector('.tervanil-viewer svg');
            const touch = (x) => new Touch({ identifier: 1, target: svg, clientX: x, clientY: 200 });
            svg.dispatchEvent(new TouchEvent('touchstart', { touches: [touch(a)], changedTouches: [touch(a)] }));
            svg.dispatchEvent(new TouchEvent('touchend', { touches: [], changedTouches: [touch(b)] }));
        }, [from, to]);
        await swipe(300, 100);
        await swipe(300, 100);
        assert.equal(await rootData(page, 'move'), '2');
        await swipe(100, 300);
        assert.equal(await rootData(page, 'move'), '1');
        await swipe(200, 220);
        assert.equal(await rootData(page, 'move'), '1', 'a short touch is no swipe');
    }, { viewport: { width: 390, height: 844 }, context: { hasTouch: true } });
});

test('a dark page around the board where asked; print keeps board, card and comment', async () => {
    await withPage(TEACHING, async (page) => {
        assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(24, 26, 27)');
        await page.emulateMedia({ media: 'print' });
        for (const selector of ['.tv-controls', '.tv-tree'])
            assert.ok(await page.locator(selector).isHidden(), selector);
        for (const selector of ['svg', '.tv-card', '.tv-comment'])
            assert.ok(await page.locator('.tervanil-viewer ' + selector).isVisible(), selector);
    }, { context: { colorScheme: 'dark' } });
});

test('a step redraws only the points that changed', async () => {
    // Black takes the white stone on B5 (ba) with its fourth move.
    const record = (go) => '(;SZ[9]GO[' + go + '];B[ee];W[ba];B[aa];W[gg];B[ca];W[hh];B[bb])';
    const cases = [
        ['0', 5, ['ca']],
        ['2', 5, ['ca', 'gg']],
        ['0', 7, ['ba', 'bb']],
        ['2', 7, ['ba', 'bb', 'hh']],
    ];
    for (const [go, move, points] of cases) {
        await withPage(record(go), async (page) => {
            await press(page, 'ArrowRight', move - 1);
            await page.evaluate(() => {
                window.touched = new Set();
                new MutationObserver((records) => {
                    for (const r of records)
                        for (const node of [...r.addedNodes, ...r.removedNodes])
                            window.touched.add(node.getAttribute('data-point') || node.tagName);
                }).observe(document.querySelector('.tervanil-viewer svg'), { childList: true, subtree: true });
            });
            await press(page, 'ArrowRight');
            const touched = await page.evaluate(() => [...window.touched].sort());
            assert.deepEqual(touched, points, 'GO[' + go + '] move ' + move);
        });
    }
});
