// The game tree: rows, ST, side to move, problems (start, verdicts, what the
// reader may reach), Up and Down, and the address of every node.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { parseSgf, Game, Replay, BLACK, WHITE } = require('../../viewer/tervanil-viewer.js');

const gameOf = (text) => new Game(parseSgf(text));

function allNodes(root) {
    const list = [];
    const stack = [root];
    while (stack.length) {
        const node = stack.pop();
        list.push(node);
        stack.push(...node.children);
    }
    return list;
}

const BRANCHES = '(;SZ[9];B[ee](;W[gc];B[cg](;W[cc])(;W[dd]))(;W[cg];B[gc])(;W[dg]))';

test('rows of the tree: the first child goes on in its row, the others open new rows', () => {
    const game = gameOf(BRANCHES);
    const rows = game.rows.map((row) => [row[0].depth, row.length]);
    assert.deepEqual(rows, [[0, 5], [4, 1], [2, 2], [2, 1]]);
    for (const node of allNodes(game.root))
        assert.ok(game.rows[node.row].includes(node));
});

test('side to move before the first move', () => {
    const cases = [
        ['', BLACK],
        ['NE[W]', WHITE],
        ['HA[2]AB[cc][gg]', WHITE],
        ['HA[1]', BLACK],
        ['AB[cc]', WHITE],
        ['AB[cc]AW[gg]', BLACK],
        ['AB[cc]PL[B]', BLACK],
        ['AB[cc]AW[dd]PL[W]', WHITE],
        ['HA[3]PL[b]', BLACK],
        ['QS[1]AB[cc]AW[dd];W[ee]', WHITE],
        ['QS[1]AB[cc];B[ee]', BLACK],
    ];
    for (const [props, color] of cases) {
        const game = gameOf('(;SZ[9]' + props + ')');
        assert.equal(game.position(game.root).toMove, color, props);
    }
    // Setup in a later node before the first move decides too; after a move it does not.
    const later = gameOf('(;SZ[9];AB[cc][dd];B[ee];AB[ff])');
    const setup = later.root.children[0];
    const move = setup.children[0];
    assert.equal(later.position(setup).toMove, WHITE);
    assert.equal(later.position(move).toMove, WHITE);
    assert.equal(later.position(move.children[0]).toMove, WHITE, 'setup after a move keeps the turn');
});

test('ST: variations of the children or of the siblings, drawn or not', () => {
    const cases = [['', 0], ['ST[0]', 0], ['ST[1]', 1], ['ST[2]', 2], ['ST[3]', 3], ['ST[x]', 0]];
    for (const [props, style] of cases)
        assert.equal(gameOf('(;SZ[9]' + props + ')').settings.style, style, props);
});

test('a problem starts after setup spread over its first nodes', () => {
    const cases = [
        ['(;SZ[9]QS[1]AB[aa];AW[bb];AB[cc](;B[dd])(;B[ee]))', 2],
        ['(;SZ[9]QS[1]AB[aa](;B[dd])(;B[ee]))', 0],
        ['(;SZ[9]QS[1];AB[aa](;AW[bb];B[dd])(;B[ee]))', 1],
        ['(;SZ[9]AB[aa];AW[bb];B[dd])', 0],
    ];
    for (const [text, depth] of cases)
        assert.equal(new Replay(gameOf(text)).start.depth, depth, text);
});

test('verdicts: GB, TE and comments opening RIGHT or Correct are right; all else wrong', () => {
    const cases = [
        ['GB[1]', 'right'], ['TE[1]', 'right'], ['C[RIGHT]', 'right'], ['C[  correct, well done]', 'right'],
        ['C[Right.]', 'right'], ['BM[1]', 'wrong'], ['DO[]', 'wrong'], ['GW[1]', 'wrong'], ['', 'wrong'],
        ['C[Not right]', 'wrong'], ['C[incorrect]', 'wrong'],
    ];
    for (const [props, verdict] of cases) {
        const game = gameOf('(;SZ[9];B[aa]' + props + ')');
        assert.equal(game.verdict(game.root.children[0]), verdict, props);
    }
});

test('a problem: steps reach only what the reader played, and the first right line is found', () => {
    const text = '(;SZ[9]QS[1]AB[cc]AW[dd](;B[ee];W[ff]C[Wrong])(;B[ce];W[ec];B[gg]C[Correct]))';
    const replay = new Replay(gameOf(text));
    replay.seen = new Set([replay.start]);
    replay.end();
    assert.equal(replay.node, replay.start, 'nothing played yet');
    assert.equal(replay.line(1), false, 'Up and Down offer no unseen variation');
    assert.equal(replay.answer(4 * 9 + 4), true);
    assert.equal(replay.node.props.W[0], 'ff');
    replay.home();
    replay.end();
    assert.equal(replay.node.props.W[0], 'ff', 'the line played can be stepped again');
    assert.equal(replay.solution().props.B[0], 'gg');
});

test('Up and Down: pick the next variation at a branch, else switch lines at the same depth', () => {
    const replay = new Replay(gameOf(BRANCHES));
    replay.forward(1);
    assert.equal(replay.line(1), true);
    assert.equal(replay.node.depth, 1, 'at a branch only the choice changes');
    replay.forward(1);
    assert.equal(replay.node.props.W[0], 'cg');
    assert.equal(replay.line(1), true);
    assert.equal(replay.node.props.W[0], 'dg');
    assert.equal(replay.line(1), false, 'no line below the last');
    replay.line(-1);
    replay.line(-1);
    assert.equal(replay.node.props.W[0], 'gc');
    replay.end();
    assert.deepEqual(replay.node.props.W, ['cc']);
    replay.line(1);
    assert.deepEqual(replay.node.props.W, ['dd']);
    replay.line(1);
    assert.deepEqual(replay.node.props.B, ['gc'], 'the next line up the tree, as deep as it goes');
});

test('every node has an address that leads back to it; main-line moves keep the plain number', () => {
    const game = gameOf('(;SZ[9];B[ee];C[a comment](;W[gc];B[cg](;W[cc])(;W[dd]))(;W[cg];B[gc]))');
    for (const node of allNodes(game.root)) {
        const address = game.address(node);
        const replay = new Replay(game);
        if (/^\d+$/.test(address)) {
            replay.goToMove(Number(address));
            assert.equal(replay.node, node, address);
        } else {
            assert.match(address, /^v\d+(\.\d+)*$/);
            assert.equal(game.locate(address.slice(1)), node, address);
        }
    }
    const main = game.root.children[0];
    assert.equal(game.address(main), '1');
    assert.equal(game.address(main.children[0]), 'v2', 'a node without a move shares no number');
    assert.equal(game.address(main.children[0].children[1].children[0]), 'v4.3.1');
    assert.equal(game.locate('99.3.1'), main.children[0].children[1].children[0], 'as far as the line goes');
});
