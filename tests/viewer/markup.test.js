// What a node puts on the board besides stones: marks, labels, dimmed points,
// territory, arrows and lines, each point once however often it is named.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { parseSgf, parseCollection, Game } = require('../../viewer/tervanil-viewer.js');

// The node at the end of the main line of a 5x5 record with PROPS on it.
function markupOf(props, before = '') {
    const game = new Game(parseSgf('(;SZ[5]' + before + ';B[cc]' + props + ')'));
    return game.markup(game.root.children[0]);
}

const at = (x, y) => y * 5 + x;
const onPoints = (array) => [...array].flatMap((v, p) => (v ? [p] : []));

test('marks by kind; a point named by two marks shows the later one', () => {
    const cases = [
        ['TR[aa]', { [at(0, 0)]: 1 }],
        ['SQ[bb]CR[cc]MA[dd]', { [at(1, 1)]: 2, [at(2, 2)]: 3, [at(3, 3)]: 4 }],
        ['TR[aa:ab]TR[aa]', { [at(0, 0)]: 1, [at(0, 1)]: 1 }],
        ['TR[aa]MA[aa]', { [at(0, 0)]: 4 }],
        ['TR[zz][]CR[tt]', {}],
    ];
    for (const [props, expected] of cases) {
        const m = markupOf(props);
        const found = {};
        for (const p of onPoints(m.marks))
            found[p] = m.marks[p];
        assert.deepEqual(found, expected, props);
    }
});

test('labels: one a point, the last naming it wins, text shortened and kept as text', () => {
    const m = markupOf('LB[aa:x][bb:<b>][aa:y][cc:  longer label ][dd][ee:]');
    assert.equal(m.labels[at(0, 0)], 'y');
    assert.equal(m.labels[at(1, 1)], '<b>');
    assert.equal(m.labels[at(2, 2)], 'long');
    assert.equal(m.labels[at(3, 3)], undefined);
    assert.equal(m.labels[at(4, 4)], undefined);
});

test('a property repeated 200,000 times is one list, and each point is drawn once', () => {
    const text = '(;SZ[19];B[dd]' + 'LB[aa:x]'.repeat(200000) + 'TR[aa:ss]'.repeat(1000) + ')';
    const root = parseSgf(text);
    const node = root.children[0];
    assert.equal(node.props.LB.length, 200000);
    const m = new Game(root).markup(node);
    assert.deepEqual(Object.keys(m.labels), ['0']);
    assert.equal(onPoints(m.marks).length, 361);
});

test('SL selects; DD dims until a later node changes it; TB and TW show territory', () => {
    const game = new Game(parseSgf('(;SZ[5]DD[aa:ba];B[cc];W[dd]DD[ee];B[bb]DD[];W[ab])'));
    const nodes = [];
    for (let n = game.root; n; n = n.children[0])
        nodes.push(n);
    const dims = nodes.map((n) => { const d = game.markup(n).dim; return d ? onPoints(d) : []; });
    assert.deepEqual(dims, [[0, 1], [0, 1], [at(4, 4)], [], []]);
    const m = markupOf('SL[ab]TB[aa:ba]TW[ee]');
    assert.deepEqual(onPoints(m.selected), [at(0, 1)]);
    assert.deepEqual(Array.from(m.territory.slice(0, 2)), [1, 1]);
    assert.equal(m.territory[at(4, 4)], 2);
});

test('arrows and lines: pairs of points, each once, none from a point to itself', () => {
    const m = markupOf('AR[aa:cc][aa:cc][bb:bb][aa:zz]LN[ab:ba][ba:ab]');
    assert.deepEqual(m.arrows, [[0, at(2, 2)]]);
    assert.deepEqual(m.lines, [[at(0, 1), at(1, 0)], [at(1, 0), at(0, 1)]]);
});

test('a collection holds every game; a fault after the first ends the list', () => {
    const cases = [
        ['(;GN[a])(;GN[b])\n(;GN[c])', ['a', 'b', 'c']],
        ['(;GN[a]) text between (;GN[b])', ['a', 'b']],
        ['(;GN[a])(;GN[b]C[unclosed', ['a']],
    ];
    for (const [text, names] of cases)
        assert.deepEqual(parseCollection(text).map((r) => r.props.GN[0]), names, text);
    assert.throws(() => parseCollection('(;C[unclosed'), /not closed/);
    // The page writer's settings are in the first game only; the others use them.
    const [first, second] = parseCollection('(;GO[2]CL[2];B[aa])(;SZ[9];B[bb])');
    const settings = new Game(second, first).settings;
    assert.equal(settings.numbers, false);
    assert.equal(settings.click, 2);
});
