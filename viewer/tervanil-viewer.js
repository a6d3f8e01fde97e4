/*
 * Tervanil in-page viewer: replaces the page's diagram with a replay of the
 * record in the "moves" PARAM of the APPLET it sits in. ASCII only: the page
 * may be Shift_JIS. The record is untrusted: its text reaches the page only
 * through textContent, SVG gets numeric attributes, nothing becomes a URL.
 * Under Node its parts are exported for tests and no DOM is touched.
 */
(function () {
'use strict';

const EMPTY = 0;
const BLACK = 1;
const WHITE = 2;

const opponent = (color) => (color === BLACK ? WHITE : BLACK);

class SgfError extends Error {
    constructor(message) {
        super(message);
        this.name = 'SgfError';
    }
}

const isSpace = (c) => c === 32 || (c >= 9 && c <= 13);
const isUpper = (c) => c >= 65 && c <= 90;
const isLower = (c) => c >= 97 && c <= 122;

// One pass over the text: values end where indexOf finds them, the next
// backslash is remembered, and a repeated property adds to its list in place.
class SgfParser {
    constructor(text) {
        this.text = String(text);
        this.at = 0;
        this.slash = -1;
    }

    nextSlash(from) {
        if (this.slash < from) {
            const s = this.text.indexOf('\\', from);
            this.slash = s < 0 ? Infinity : s;
        }
        return this.slash;
    }

    // The value opening at this.at, which is left behind its ']'. A backslash
    // keeps the next character; before a line break it drops both.
    value() {
        const text = this.text;
        let parts = null;
        let from = this.at + 1;
        let search = from;
        for (;;) {
            const close = text.indexOf(']', search);
            if (close < 0)
                throw new SgfError('a property value is not closed');
            const slash = this.nextSlash(search);
            if (slash > close) {
                this.at = close + 1;
                const last = text.slice(from, close);
                if (!parts)
                    return last;
                parts.push(last);
                return parts.join('');
            }
            (parts || (parts = [])).push(text.slice(from, slash));
            const e = text.charCodeAt(slash + 1);
            if (e === 10 || e === 13) {
                const pair = text.charCodeAt(slash + 2);
                from = search = slash + ((pair === 10 || pair === 13) && pair !== e ? 3 : 2);
            } else {
                from = slash + 1;
                search = slash + 2;
            }
        }
    }

    // The next game tree, or null: nodes with props, children (the first
    // goes on with the line), parent and depth.
    tree() {
        const text = this.text;
        const n = text.length;
        const opening = /\(\s*;/g;
        opening.lastIndex = this.at;
        const found = opening.exec(text);
        if (!found)
            return null;
        let i = found.index;
        let root = null;
        let current = null;
        let inNode = false;
        const open = [];
        while (i < n) {
            const c = text.charCodeAt(i);
            if (c === 40) {
                open.push(current);
                inNode = false;
                i++;
            } else if (c === 41) {
                current = open.pop();
                inNode = false;
                i++;
                if (!open.length) {
                    this.at = i;
                    return root;
                }
            } else if (c === 59) {
                const node = {
                    props: {}, children: [], parent: current, depth: current ? current.depth + 1 : 0
                };
                if (current)
                    current.children.push(node);
                else if (root)
                    throw new SgfError('a variation has no move to follow');
                else
                    root = node;
                current = node;
                inNode = true;
                i++;
            } else if (isUpper(c) || isLower(c)) {
                if (!inNode)
                    throw new SgfError('a property stands outside a node');
                const start = i;
                let small = false;
                for (; i < n; i++) {
                    const l = text.charCodeAt(i);
                    if (isLower(l))
                        small = true;
                    else if (!isUpper(l))
                        break;
                }
                // Old records spell identifiers with small letters between the capitals.
                const id = small ? text.slice(start, i).replace(/[a-z]+/g, '') : text.slice(start, i);
                while (i < n && isSpace(text.charCodeAt(i)))
                    i++;
                if (text.charCodeAt(i) !== 91)
                    throw new SgfError('a property has no value');
                const list = id ? current.props[id] || (current.props[id] = []) : [];
                while (text.charCodeAt(i) === 91) {
                    this.at = i;
                    list.push(this.value());
                    i = this.at;
                    while (i < n && isSpace(text.charCodeAt(i)))
                        i++;
                }
            } else if (isSpace(c)) {
                i++;
            } else {
                throw new SgfError('unexpected character in the record');
            }
        }
        throw new SgfError('the record ends before its game tree is closed');
    }
}

function parseSgf(text) {
    const root = new SgfParser(text).tree();
    if (!root)
        throw new SgfError('no game record found');
    return root;
}

// A fault after the first game ends the collection.
function parseCollection(text) {
    const parser = new SgfParser(text);
    const games = [];
    for (;;) {
        let root;
        try {
            root = parser.tree();
        } catch (e) {
            if (!games.length)
                throw e;
            break;
        }
        if (!root)
            break;
        games.push(root);
    }
    if (!games.length)
        throw new SgfError('no game record found');
    return games;
}

function prop(node, id) {
    const list = node.props[id];
    return list && list.length ? list[0] : null;
}

function letterIndex(code) {
    if (isLower(code))
        return code - 97;
    if (isUpper(code))
        return code - 39;
    return -1;
}

function pointLetters(x) {
    return String.fromCharCode(x < 26 ? 97 + x : 39 + x);
}

// A point value as a board index, null for a pass, undefined for none. The
// page writer may break a line inside a value.
function parsePoint(value, width, height) {
    const v = value.length === 2 ? value : value.replace(/\s+/g, '');
    if (v === '' || (v === 'tt' && width <= 19 && height <= 19))
        return null;
    if (v.length !== 2)
        return undefined;
    const x = letterIndex(v.charCodeAt(0));
    const y = letterIndex(v.charCodeAt(1));
    if (x < 0 || y < 0 || x >= width || y >= height)
        return undefined;
    return y * width + x;
}

// The points of a list of values and "aa:cc" rectangles, as a mask of the
// board (null for none). A rectangle adds its corners to a grid of
// differences whose running sums give the mask: the work grows with the
// values plus the board, never with the area covered.
function pointMask(values, width, height) {
    const stride = width + 1;
    const diff = new Int32Array(stride * (height + 1));
    let any = false;
    for (let i = 0; i < values.length; i++) {
        const v = values[i];
        const colon = v.indexOf(':');
        const a = parsePoint(colon < 0 ? v : v.slice(0, colon), width, height);
        const b = colon < 0 ? a : parsePoint(v.slice(colon + 1), width, height);
        if (typeof a !== 'number' || typeof b !== 'number')
            continue;
        const ax = a % width, bx = b % width;
        const ay = (a / width) | 0, by = (b / width) | 0;
        const x0 = Math.min(ax, bx), x1 = Math.max(ax, bx) + 1;
        const y0 = Math.min(ay, by), y1 = Math.max(ay, by) + 1;
        diff[y0 * stride + x0]++;
        diff[y0 * stride + x1]--;
        diff[y1 * stride + x0]--;
        diff[y1 * stride + x1]++;
        any = true;
    }
    if (!any)
        return null;
    const mask = new Uint8Array(width * height);
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
            const k = y * stride + x;
            if (x > 0)
                diff[k] += diff[k - 1];
            if (y > 0)
                diff[k] += diff[k - stride] - (x > 0 ? diff[k - stride - 1] : 0);
            mask[y * width + x] = diff[k] > 0 ? 1 : 0;
        }
    }
    return mask;
}

// The board after some node: stones, their move numbers, captures, ko, turn.
class Position {
    constructor(width, height, scratch) {
        this.width = width;
        this.height = height;
        this.stones = new Uint8Array(width * height);
        this.numbers = new Int32Array(width * height);
        this.captures = [0, 0, 0]; // indexed by the colour that captured
        this.moveNumber = 0;
        this.ko = -1;
        this.last = -1; // point of the last move; -1 none, -2 a pass
        this.lastColor = EMPTY;
        this.taken = 0; // stones the last move captured
        this.toMove = BLACK;
        // Group walks mark stones with the stamp, liberties stamp + 1.
        this.scratch = scratch || { marks: new Int32Array(width * height), stamp: 0 };
    }

    copy() {
        const p = Object.assign(Object.create(Position.prototype), this);
        p.stones = this.stones.slice();
        p.numbers = this.numbers.slice();
        p.captures = this.captures.slice();
        return p;
    }

    neighbours(point) {
        const w = this.width;
        const x = point % w;
        const result = [];
        if (x > 0)
            result.push(point - 1);
        if (x < w - 1)
            result.push(point + 1);
        if (point >= w)
            result.push(point - w);
        if (point + w < this.stones.length)
            result.push(point + w);
        return result;
    }

    group(point) {
        const color = this.stones[point];
        const scratch = this.scratch;
        if (scratch.stamp > 0x3ffffff0) {
            scratch.marks.fill(0);
            scratch.stamp = 0;
        }
        const marks = scratch.marks;
        const stamp = scratch.stamp += 2;
        const stones = [point];
        let liberties = 0;
        marks[point] = stamp;
        for (let i = 0; i < stones.length; i++) {
            for (const q of this.neighbours(stones[i])) {
                const s = this.stones[q];
                if (s === color && marks[q] !== stamp) {
                    marks[q] = stamp;
                    stones.push(q);
                } else if (s === EMPTY && marks[q] !== stamp + 1) {
                    marks[q] = stamp + 1;
                    liberties++;
                }
            }
        }
        return { stones, liberties };
    }

    removeStones(stones) {
        for (const p of stones) {
            this.stones[p] = EMPTY;
            this.numbers[p] = 0;
        }
    }

    // Plays a move in place. Strict play refuses an occupied point, suicide
    // and ko with a reason; the record's moves go as written, a suicide
    // taking its own group.
    play(color, point, strict) {
        this.taken = 0;
        if (point === null) {
            this.moveNumber++;
            this.ko = -1;
            this.last = -2;
            this.lastColor = color;
            this.toMove = opponent(color);
            return { ok: true, captured: 0 };
        }
        if (strict && this.stones[point] !== EMPTY)
            return { ok: false, reason: 'occupied' };
        if (strict && point === this.ko)
            return { ok: false, reason: 'ko' };
        const before = strict ? this.stones.slice() : null;
        this.stones[point] = color;
        const enemy = opponent(color);
        const captured = [];
        for (const q of this.neighbours(point)) {
            if (this.stones[q] !== enemy)
                continue;
            const g = this.group(q);
            if (g.liberties === 0) {
                this.removeStones(g.stones);
                captured.push(...g.stones);
            }
        }
        const own = this.group(point);
        if (own.liberties === 0) {
            if (strict) {
                this.stones.set(before);
                return { ok: false, reason: 'suicide' };
            }
            this.removeStones(own.stones);
            this.captures[enemy] += own.stones.length;
        }
        this.captures[color] += captured.length;
        this.taken = captured.length;
        this.moveNumber++;
        if (this.stones[point] === color)
            this.numbers[point] = this.moveNumber;
        this.ko = captured.length === 1 && own.stones.length === 1 && own.liberties === 1
            ? captured[0] : -1;
        this.last = point;
        this.lastColor = color;
        this.toMove = enemy;
        return { ok: true, captured: captured.length };
    }
}

function parseInteger(text, fallback) {
    const m = /^\s*(-?\d+)/.exec(text === null ? '' : text.slice(0, 40));
    return m ? parseInt(m[1], 10) : fallback;
}

// The page writer's settings in the root; in a collection only the first game has them.
function readSettings(root, pageRoot) {
    const get = (id) => {
        const own = prop(root, id);
        return own === null && pageRoot ? prop(pageRoot, id) : own;
    };
    let go = parseInteger(get('GO'), 0);
    if (go < 0 || go > 3)
        go = 0;
    const cl = parseInteger(get('CL'), 0);
    const as = (get('AS') || '').split(',');
    return {
        numbers: go < 2,
        openAtEnd: go % 2 === 1,
        click: cl === 1 || cl === 2 ? cl : 0,
        problem: parseInteger(get('QS'), 0) === 1,
        whiteFirst: (get('NE') || '').trim().toUpperCase() === 'W',
        startMoves: Math.max(0, parseInteger(as[0] || null, 0)),
        startNumber: parseInteger(as.length > 1 ? as[1] : null, 1),
        handicap: parseInteger(prop(root, 'HA'), 0),
        style: parseInteger(prop(root, 'ST'), 0) & 3
    };
}

function boardSize(root) {
    const value = prop(root, 'SZ');
    if (value === null)
        return [19, 19];
    const parts = value.split(':');
    const w = parseInteger(parts[0], NaN);
    const h = parts.length > 1 ? parseInteger(parts[1], NaN) : w;
    if (!(w >= 2 && w <= 52 && h >= 2 && h <= 52))
        throw new SgfError('the board size is not one this viewer can draw');
    return [w, h];
}

const SETUP = [['AE', EMPTY], ['AB', BLACK], ['AW', WHITE]];
const MARKS = [['TR', 1], ['SQ', 2], ['CR', 3], ['MA', 4]];
const POSITION_STRIDE = 32;
const RECENT_POSITIONS = 64;

// One game: size, settings, nodes indexed once, positions on demand.
class Game {
    constructor(root, pageRoot) {
        this.root = root;
        const size = boardSize(root);
        this.width = size[0];
        this.height = size[1];
        this.settings = readSettings(root, pageRoot);
        this.positions = new Map(); // kept at every POSITION_STRIDE-th level
        this.recent = new Map(); // the last ones asked for, oldest first
        this.rows = [];
        this.firstMover = EMPTY;
        this.index();
        this.window = this.findWindow();
    }

    move(node) {
        for (let i = 0; i < 2; i++) {
            const v = prop(node, i ? 'W' : 'B');
            if (v === null)
                continue;
            const point = parsePoint(v, this.width, this.height);
            return point === undefined ? null : { color: i ? WHITE : BLACK, point };
        }
        return null;
    }

    // Move counts, the DD in force and the tree's rows (a first child goes
    // on in its row, another opens one), in one walk without recursion.
    index() {
        const stack = [this.root];
        while (stack.length) {
            const node = stack.pop();
            const up = node.parent;
            const move = this.move(node);
            node.moves = (up ? up.moves : 0) + (move ? 1 : 0);
            node.dimFrom = node.props.DD ? node : up ? up.dimFrom : null;
            if (up && up.children[0] === node) {
                node.row = up.row;
            } else {
                node.row = this.rows.length;
                this.rows.push([]);
            }
            this.rows[node.row].push(node);
            if (move && !this.firstMover && !node.row)
                this.firstMover = move.color;
            for (let i = node.children.length - 1; i >= 0; i--)
                stack.push(node.children[i]);
        }
    }

    mask(values) {
        return values ? pointMask(values, this.width, this.height) : null;
    }

    stamp(target, values, code) {
        const mask = this.mask(values);
        if (mask)
            mask.forEach((on, p) => {
                if (on)
                    target[p] = code;
            });
        return !!mask;
    }

    // The part of the board shown: VW where the root gives one; for a
    // problem, its stones and moves with two lines of margin; else all.
    findWindow() {
        const w = this.width, h = this.height;
        const box = { x0: w, y0: h, x1: -1, y1: -1 };
        let cover = this.mask(this.root.props.VW);
        let margin = 0;
        if (!cover && this.settings.problem) {
            margin = 2;
            cover = new Uint8Array(w * h);
            for (const row of this.rows) {
                for (const node of row) {
                    this.stamp(cover, node.props.AB, 1);
                    this.stamp(cover, node.props.AW, 1);
                    const move = this.move(node);
                    if (move && move.point !== null)
                        cover[move.point] = 1;
                }
            }
        }
        if (cover) {
            cover.forEach((on, p) => {
                const x = p % w, y = (p / w) | 0;
                if (!on)
                    return;
                box.x0 = Math.min(box.x0, x);
                box.x1 = Math.max(box.x1, x);
                box.y0 = Math.min(box.y0, y);
                box.y1 = Math.max(box.y1, y);
            });
        }
        if (box.x1 < 0)
            return { x0: 0, y0: 0, x1: w - 1, y1: h - 1 };
        return {
            x0: Math.max(0, box.x0 - margin), y0: Math.max(0, box.y0 - margin),
            x1: Math.min(w - 1, box.x1 + margin), y1: Math.min(h - 1, box.y1 + margin)
        };
    }

    // The position after a node, replayed from the nearest one kept.
    position(node) {
        const known = this.recent.get(node) || this.positions.get(node);
        if (known)
            return known;
        const chain = [];
        let start = null;
        for (let at = node; at; at = at.parent) {
            start = this.recent.get(at) || this.positions.get(at);
            if (start)
                break;
            chain.push(at);
        }
        const pos = start ? start.copy() : this.initial();
        for (let i = chain.length - 1; i >= 0; i--) {
            this.apply(pos, chain[i]);
            if (i > 0 && chain[i].depth % POSITION_STRIDE === 0)
                this.positions.set(chain[i], pos.copy());
        }
        if (node.depth % POSITION_STRIDE === 0)
            this.positions.set(node, pos);
        this.recent.set(node, pos);
        if (this.recent.size > RECENT_POSITIONS)
            this.recent.delete(this.recent.keys().next().value);
        return pos;
    }

    initial() {
        const pos = new Position(this.width, this.height);
        pos.toMove = this.openingTurn(pos);
        return pos;
    }

    // The turn before the first move without PL: a problem's first answer;
    // White after a handicap or Black stones alone; else Black (NE[W]: White).
    openingTurn(pos) {
        const s = this.settings;
        if (s.problem && this.firstMover)
            return this.firstMover;
        if (s.handicap >= 2)
            return WHITE;
        let black = false, white = false;
        for (let p = 0; p < pos.stones.length; p++) {
            black = black || pos.stones[p] === BLACK;
            white = white || pos.stones[p] === WHITE;
        }
        if (black && !white)
            return WHITE;
        return s.whiteFirst ? WHITE : BLACK;
    }

    apply(pos, node) {
        let changed = false;
        for (const [id, color] of SETUP)
            if (this.stamp(pos.stones, node.props[id], color))
                changed = this.stamp(pos.numbers, node.props[id], 0);
        const move = this.move(node);
        pos.taken = 0;
        if (changed) {
            pos.ko = -1;
            pos.last = -1;
            if (!move && pos.moveNumber === 0)
                pos.toMove = this.openingTurn(pos);
        }
        if (move)
            pos.play(move.color, move.point, false);
        const player = (prop(node, 'PL') || '').trim().toUpperCase();
        if (player === 'B' || player === 'W')
            pos.toMove = player === 'B' ? BLACK : WHITE;
    }

    // A node's markup, each point once: marks (1 triangle, 2 square, 3
    // circle, 4 cross), selection, labels, dim, territory, arrows, lines.
    markup(node) {
        const w = this.width, h = this.height, props = node.props;
        const m = {
            marks: new Uint8Array(w * h), selected: this.mask(props.SL), labels: null,
            dim: node.dimFrom && this.mask(node.dimFrom.props.DD), territory: new Uint8Array(w * h),
            arrows: [], lines: []
        };
        for (const [id, code] of MARKS)
            this.stamp(m.marks, props[id], code);
        this.stamp(m.territory, props.TB, 1);
        this.stamp(m.territory, props.TW, 2);
        if (props.LB) {
            m.labels = [];
            for (const value of props.LB) {
                const colon = value.indexOf(':');
                const point = colon < 0 ? undefined : parsePoint(value.slice(0, colon), w, h);
                const text = colon < 0 ? '' : value.slice(colon + 1, colon + 40).replace(/\s+/g, ' ').trim();
                if (typeof point === 'number' && text)
                    m.labels[point] = text.slice(0, 4);
            }
        }
        for (const [id, list] of [['AR', m.arrows], ['LN', m.lines]]) {
            const seen = new Set();
            for (const value of props[id] || []) {
                const colon = value.indexOf(':');
                const a = parsePoint(value.slice(0, Math.max(colon, 0)), w, h);
                const b = parsePoint(value.slice(colon + 1), w, h);
                if (colon < 0 || typeof a !== 'number' || typeof b !== 'number' || a === b ||
                    seen.has(a * w * h + b))
                    continue;
                seen.add(a * w * h + b);
                list.push([a, b]);
            }
        }
        return m;
    }

    // A problem line ends right with GB, TE or a comment opening RIGHT or
    // Correct, as collections write it; else wrong.
    verdict(node) {
        const p = node.props;
        if (p.GB || p.TE || /^\s*(right|correct)/i.test((prop(node, 'C') || '').slice(0, 40)))
            return 'right';
        return 'wrong';
    }

    // The number on a move's stone; '' for none.
    label(moveNumber) {
        const s = this.settings;
        if (moveNumber <= s.startMoves)
            return '';
        return String(moveNumber - s.startMoves + s.startNumber - 1);
    }

    // A node's address: its move number on the main line, else "v", its
    // depth and the (depth, child index) pairs of the variations taken.
    address(node) {
        const branches = [];
        for (let at = node; at.parent; at = at.parent) {
            const i = at.parent.children.indexOf(at);
            if (i)
                branches.unshift(at.depth, i);
        }
        if (!branches.length && (!node.parent || node.parent.moves < node.moves))
            return String(node.moves);
        return 'v' + [node.depth].concat(branches).join('.');
    }

    // The node of a "v" address, as far as the tree goes.
    locate(text) {
        const parts = text.split('.').map(Number);
        const taken = new Map();
        for (let i = 1; i + 1 < parts.length; i += 2)
            taken.set(parts[i], parts[i + 1]);
        let node = this.root;
        while (node.depth < parts[0]) {
            const next = node.children[taken.get(node.depth + 1) || 0];
            if (!next)
                break;
            node = next;
        }
        return node;
    }
}

// Where the reader stands and which variation each node goes on with. In an
// unsolved problem steps only reach the nodes in `seen`.
class Replay {
    constructor(game) {
        this.game = game;
        this.choices = new Map();
        this.trial = null;
        this.seen = null;
        let start = this.along(game.root, game.settings.startMoves);
        if (game.settings.problem) {
            // Setup spread over the first nodes is all shown at the start.
            while (start.children.length === 1 && !game.move(start.children[0]))
                start = start.children[0];
        }
        this.start = start;
        this.node = start;
    }

    nextOf(node) {
        if (!node.children.length)
            return null;
        const i = this.choices.get(node) || 0;
        const next = node.children[i < node.children.length ? i : 0];
        return this.seen && !this.seen.has(next) ? null : next;
    }

    // The first node on the chosen line from `from` whose move count reaches n.
    along(from, n) {
        let node = from;
        while (node.moves < n) {
            const next = this.nextOf(node);
            if (!next)
                break;
            node = next;
        }
        return node;
    }

    setNode(node) {
        this.trial = null;
        this.node = node;
        if (this.seen)
            this.seen.add(node);
        // The line through the node becomes the chosen one.
        for (let at = node; at.parent && this.choices.get(at.parent) !== at.parent.children.indexOf(at); at = at.parent)
            this.choices.set(at.parent, at.parent.children.indexOf(at));
    }

    forward(count) {
        let node = this.node;
        for (let i = 0; i < count; i++) {
            const next = this.nextOf(node);
            if (!next)
                break;
            node = next;
        }
        this.setNode(node);
    }

    back(count) {
        let node = this.node;
        for (let i = 0; i < count && node !== this.start && node.parent; i++)
            node = node.parent;
        this.setNode(node);
    }

    home() {
        this.setNode(this.start);
    }

    end() {
        this.forward(Infinity);
    }

    choose(index) {
        const child = this.node.children[index];
        if (child)
            this.setNode(child);
    }

    // Up and Down: at a branch, the variation the next step takes; else the
    // next line at the nearest branch above, as deep. True if anything changed.
    line(step) {
        const open = (n) => !this.seen || this.seen.has(n);
        const kids = this.node.children;
        if (kids.length > 1) {
            const now = this.choices.get(this.node) || 0;
            for (let i = now + step; i >= 0 && i < kids.length; i += step) {
                if (open(kids[i])) {
                    this.choices.set(this.node, i);
                    return true;
                }
            }
            return false;
        }
        for (let at = this.node; at !== this.start && at.parent; at = at.parent) {
            const siblings = at.parent.children;
            for (let i = siblings.indexOf(at) + step; i >= 0 && i < siblings.length; i += step) {
                if (!open(siblings[i]))
                    continue;
                let node = siblings[i];
                this.choices.set(at.parent, i);
                while (node.depth < this.node.depth) {
                    const next = this.nextOf(node);
                    if (!next)
                        break;
                    node = next;
                }
                this.setNode(node);
                return true;
            }
        }
        return false;
    }

    // Move n along the chosen line from the start; never above the start.
    goToMove(n) {
        this.setNode(n <= this.start.moves ? this.start : this.along(this.start, n));
    }

    moveNumber() {
        return this.node.moves;
    }

    shown() {
        return this.trial ? this.trial.position : this.game.position(this.node);
    }

    // A trial move: free clicks take any empty point in the colour asked
    // for; else colours alternate and only legal moves go.
    tryMove(point, color) {
        const free = this.game.settings.click === 1;
        const pos = this.shown().copy();
        if (!free || !color)
            color = pos.toMove;
        if (free && pos.stones[point] !== EMPTY)
            return { ok: false, reason: 'occupied' };
        const result = pos.play(color, point, !free);
        if (!result.ok)
            return result;
        if (!this.trial)
            this.trial = { position: null, moves: [] };
        this.trial.position = pos;
        this.trial.moves.push(point);
        return result;
    }

    // A problem: a move of the record goes on with its answer; else false.
    answer(point) {
        const children = this.node.children;
        for (let i = 0; i < children.length; i++) {
            const move = this.game.move(children[i]);
            if (move && move.point === point) {
                this.choose(i);
                const reply = this.node.children[0];
                const replyMove = reply ? this.game.move(reply) : null;
                if (replyMove && replyMove.color !== move.color)
                    this.choose(0);
                return true;
            }
        }
        return false;
    }

    // The first line from the start that ends right, for "Show answer".
    solution() {
        const stack = [this.start];
        while (stack.length) {
            const node = stack.pop();
            if (!node.children.length && this.game.verdict(node) === 'right')
                return node;
            for (let i = node.children.length - 1; i >= 0; i--)
                stack.push(node.children[i]);
        }
        return null;
    }
}

const api = {
    EMPTY, BLACK, WHITE, SgfError, SgfParser, parseSgf, parseCollection, parsePoint,
    pointMask, readSettings, Position, Game, Replay
};

const SVG_NS = 'http://www.w3.org/2000/svg';
const CELL = 24;
const COLUMN_LETTERS = 'ABCDEFGHJKLMNOPQRSTUVWXYZ';
const COMMENT_LIMIT = 65536;
const TREE_CELL = 18;
const TREE_COLUMNS = 40;
const TREE_ROWS = 16;
const MARK_KINDS = ['', 'triangle', 'square', 'circle', 'cross'];
const WOOD = '#e3b665';
const INK = '#3a2a10';

function starPoints(width, height) {
    if (width !== height || width < 7)
        return [];
    const edge = width >= 13 ? 3 : 2;
    const far = width - 1 - edge;
    const mid = (width - 1) / 2;
    const list = [[edge, edge], [far, edge], [edge, far], [far, far]];
    if (width % 2 === 1) {
        list.push([mid, mid]);
        if (width >= 19)
            list.push([mid, edge], [mid, far], [edge, mid], [far, mid]);
    }
    return list;
}

function columnName(x) {
    return x < COLUMN_LETTERS.length ? COLUMN_LETTERS.charAt(x) : String(x + 1);
}

function pointName(game, point) {
    if (point === null)
        return 'pass';
    return columnName(point % game.width) + String(game.height - ((point / game.width) | 0));
}

const colorName = (c) => (c === BLACK ? 'Black' : 'White');

const STYLE = [
    ':root{color-scheme:light dark}',
    '.tervanil-viewer{font:15px/1.4 sans-serif;color:#222;max-width:1040px;margin:8px 0}',
    '.tv-main{display:flex;gap:16px;align-items:flex-start}',
    '.tv-board{flex:0 1 560px;min-width:0;position:relative}',
    '.tv-board svg{display:block;width:100%;height:auto;touch-action:pan-y pinch-zoom}',
    '.tv-pass{position:absolute;left:50%;top:45%;transform:translate(-50%,-50%);',
    'background:rgba(20,20,20,.8);color:#fff;padding:4px 12px;border-radius:6px;pointer-events:none}',
    '.tv-side{flex:1 1 300px;min-width:0}',
    '.tv-controls{display:flex;flex-wrap:wrap;gap:4px;margin:0 0 8px}',
    '.tervanil-viewer button,.tervanil-viewer select{font:inherit;min-width:2.4em;padding:4px 8px;cursor:pointer}',
    '.tervanil-viewer :focus-visible{outline:3px solid #1a62d6;outline-offset:2px}',
    '.tv-status{margin:0 0 6px;font-weight:bold}',
    '.tv-variations button{margin:0 4px 4px 0}',
    '.tervanil-viewer [aria-pressed="true"]{font-weight:bold}',
    '.tv-comment{white-space:pre-wrap;overflow-wrap:anywhere;background:#fffdf6;',
    'color:#222;border:1px solid #d8cfb0;padding:6px 8px;max-height:20em;overflow:auto;margin:0 0 8px}',
    '.tv-message{margin:0 0 8px;min-height:1.4em;font-weight:bold}',
    '[data-verdict="right"] .tv-message{color:#0a6a1a}[data-verdict="wrong"] .tv-message{color:#b00000}',
    // Containment keeps a step's layout to the parts that changed.
    '.tv-tree{position:relative;overflow:auto;border:1px solid #ccc;margin:0 0 8px;contain:strict}',
    '.tv-board,.tv-card,.tv-comment{contain:layout paint}',
    '.tervanil-viewer [hidden]{display:none!important}',
    '.tv-comment button{display:block;margin-top:6px}',
    '.tv-node{position:absolute;width:12px;height:12px;border-radius:50%;',
    'border:1px solid #444;box-sizing:border-box;cursor:pointer;background:#fafafa}',
    '.tv-b{background:#111}.tv-e{border-radius:2px;background:#bbb}.tv-c{box-shadow:0 0 0 2px #e08a00}',
    '.tv-fork{border-color:#1a62d6;border-width:2px}',
    '.tv-node[aria-selected="true"]{outline:3px solid #d01c1c;outline-offset:1px}',
    '.tv-card dt{float:left;clear:left;width:6.5em;color:#555}',
    '.tv-card dd{margin:0 0 0 7em;overflow-wrap:anywhere}',
    '.tv-games{display:block;margin:0 0 8px;max-width:100%}',
    '@media (max-width:640px){.tv-main{flex-direction:column}',
    '.tv-board,.tv-side{flex:none;width:100%}',
    '.tv-side{display:flex;flex-direction:column}',
    '.tv-controls{order:-1;justify-content:center}',
    '.tv-controls button{flex:1 1 auto;padding:8px 4px}}',
    '@media (prefers-color-scheme:dark){body{background:#181a1b;color:#ddd}',
    '.tervanil-viewer{color:#ddd}.tv-card dt{color:#aaa}',
    '.tv-comment{background:#26231c;color:#eee;border-color:#555}',
    '[data-verdict="right"] .tv-message{color:#6fdc7f}[data-verdict="wrong"] .tv-message{color:#ff7b7b}}',
    '@media print{.tv-controls,.tv-tree,.tv-variations,',
    '.tervanil-viewer button,.tervanil-viewer select{display:none}',
    '.tv-main{display:block}.tv-board{width:14cm;max-width:100%}',
    '.tv-comment{max-height:none;overflow:visible}}',
    '.tervanil-viewer-notice{color:#8a1c00;font:14px sans-serif}'
].join('');

function element(tag, className, text) {
    const el = document.createElement(tag);
    if (className)
        el.className = className;
    if (text !== undefined)
        el.textContent = text;
    return el;
}

function svgElement(tag, attributes, className) {
    const el = document.createElementNS(SVG_NS, tag);
    for (const name in attributes)
        el.setAttribute(name, String(+attributes[name]));
    if (className)
        el.setAttribute('class', className);
    return el;
}

function svgText(x, y, size, className, text) {
    const el = svgElement('text', { x, y, 'font-size': size }, className);
    el.setAttribute('text-anchor', 'middle');
    el.setAttribute('dominant-baseline', 'central');
    el.textContent = text;
    return el;
}

function button(label, title, action) {
    const b = element('button', null, label);
    b.type = 'button';
    if (title) {
        b.title = title;
        b.setAttribute('aria-label', title);
    }
    b.addEventListener('click', action);
    return b;
}

function simpleText(value) {
    return value === null ? '' : value.slice(0, 4096).replace(/\s+/g, ' ').trim();
}

// What a game is called in the chooser.
function gameTitle(root, i) {
    const black = simpleText(prop(root, 'PB')), white = simpleText(prop(root, 'PW'));
    return (i + 1) + '. ' + (black || white ? black + ' - ' + white : simpleText(prop(root, 'GN')) || 'Game ' + (i + 1));
}

// The viewer on the page.
class View {
    constructor(roots, fallback) {
        this.roots = roots;
        this.games = [];
        this.coordinates = true;
        this.speed = 1000;
        this.timer = 0;

        const root = this.element = element('div', 'tervanil-viewer');
        if (roots.length > 1) {
            const chooser = this.chooser = element('select', 'tv-games');
            chooser.setAttribute('aria-label', 'Game of this collection');
            roots.forEach((r, i) => chooser.add(new Option(gameTitle(r, i), String(i))));
            chooser.addEventListener('change', () => this.guard(() => {
                this.load(+chooser.value);
                this.writeAddress();
                this.render();
            }));
            root.appendChild(chooser);
        }
        const main = element('div', 'tv-main');
        this.boardBox = element('div', 'tv-board');
        this.passBox = element('div', 'tv-pass');
        this.passBox.hidden = true;
        const side = element('div', 'tv-side');
        this.status = element('p', 'tv-status');
        this.status.setAttribute('aria-live', 'polite');
        this.controls = element('div', 'tv-controls');
        this.messageBox = element('p', 'tv-message');
        this.messageBox.setAttribute('aria-live', 'polite');
        this.variations = element('div', 'tv-variations');
        this.comment = element('div', 'tv-comment');
        this.commentText = element('span');
        this.more = button('', null, () => this.guard(() => {
            this.commentText.textContent = this.commentFull;
            this.more.hidden = true;
        }));
        this.comment.append(this.commentText, this.more);
        this.tree = element('div', 'tv-tree');
        this.tree.setAttribute('role', 'tree');
        this.tree.setAttribute('aria-label', 'Game tree');
        this.tree.tabIndex = 0;
        this.tree.addEventListener('click', (event) => this.guard(() => this.treeClick(event)));
        this.cardBox = element('div');
        this.boardBox.appendChild(this.passBox);
        main.append(this.boardBox, side);
        side.append(this.status, this.controls, this.messageBox, this.variations, this.comment,
                    this.tree, this.cardBox);
        root.appendChild(main);
        this.buildControls();
        if (fallback) {
            const source = fallback.querySelector('.tervanil-source');
            if (source)
                side.appendChild(source);
        }
        this.load(0);
    }

    load(i) {
        this.stop();
        const game = this.games[i] || (this.games[i] = new Game(this.roots[i], this.roots[0]));
        this.gameIndex = i;
        this.game = game;
        if (this.chooser)
            this.chooser.value = String(i);
        const problem = game.settings.problem;
        this.retryButton.hidden = this.answerButton.hidden = !problem;
        this.colorButton.hidden = !(game.settings.click === 1 && !problem);
        this.restart();
        if (game.settings.openAtEnd && !problem)
            this.replay.end();
        this.boardKey = null;
        this.treeKey = null;
        this.cardBox.replaceChildren(this.buildCard());
    }

    // The game from its start; a problem hides its answers again.
    restart() {
        this.replay = new Replay(this.game);
        this.revealed = !this.game.settings.problem;
        if (!this.revealed)
            this.replay.seen = new Set([this.replay.start]);
        this.clear();
        this.opening = true;
        this.trialColor = 0;
        this.markNode = null;
        this.treeKey = null;
    }

    clear() {
        this.verdict = null;
        this.wrongPoint = -1;
        this.message = '';
    }

    reveal() {
        this.revealed = true;
        this.replay.seen = null;
        this.treeKey = null;
        this.markNode = null;
    }

    buildControls() {
        const add = (label, title, action) => {
            const b = button(label, title, () => this.guard(action));
            this.controls.appendChild(b);
            return b;
        };
        add('|<', 'First move (Home)', () => this.navigate('home'));
        add('<<', 'Ten moves back (Page Up)', () => this.navigate('back', 10));
        add('<', 'Previous move (Left)', () => this.navigate('back', 1));
        add('>', 'Next move (Right)', () => this.navigate('forward', 1));
        add('>>', 'Ten moves on (Page Down)', () => this.navigate('forward', 10));
        add('>|', 'Last move (End)', () => this.navigate('end'));
        this.playButton = add('Play', 'Play the moves one by one', () => {
            if (this.timer)
                this.stop();
            else
                this.play();
            this.render();
        });
        const speed = element('select');
        speed.setAttribute('aria-label', 'Seconds a move when playing');
        for (const s of [0.5, 1, 2, 4])
            speed.add(new Option(s + ' s', String(s * 1000)));
        speed.value = String(this.speed);
        speed.addEventListener('change', () => {
            this.speed = +speed.value;
        });
        this.controls.appendChild(speed);
        this.coordinateButton = add('A1', 'Show or hide coordinates', () => {
            this.coordinates = !this.coordinates;
            this.render();
        });
        this.colorButton = add('', 'Colour of the next trial stone', () => {
            this.trialColor = opponent(this.trialColor || this.replay.shown().toMove);
            this.render();
        });
        this.retryButton = add('Retry', 'Start the problem over', () => {
            this.restart();
            this.writeAddress();
            this.render();
        });
        this.answerButton = add('Show answer', 'Show the answer and every variation', () => {
            this.reveal();
            const solved = this.replay.solution();
            if (solved)
                this.replay.setNode(solved);
            this.clear();
            this.opening = false;
            this.message = solved ? 'The answer is shown; step back to see it played.'
                : 'This problem marks no line as right; its variations are shown.';
            this.writeAddress();
            this.render();
        });
    }

    buildCard() {
        const root = this.game.root;
        const text = (id) => simpleText(prop(root, id));
        const withRank = (name, rank) => {
            const n = text(name), r = text(rank);
            return n && r ? n + ' (' + r + ')' : n || r;
        };
        let moves = 0;
        for (let node = root; node; node = node.children[0])
            moves = node.moves;
        const rows = [
            ['Event', text('EV') || text('GN')], ['Black', withRank('PB', 'BR')],
            ['White', withRank('PW', 'WR')], ['Date', text('DT')], ['Place', text('PC')],
            ['Rules', text('RU')], ['Komi', text('KM')], ['Handicap', text('HA')],
            ['Time', text('TM').replace(/^[\d.]+$/, '$& s')], ['Overtime', text('OT')], ['Source', text('SO')],
            ['About', text('GC')], ['Moves', this.game.settings.problem ? '' : String(moves)]
        ];
        const dl = element('dl', 'tv-card');
        for (const [name, value] of rows) {
            if (!value)
                continue;
            dl.append(element('dt', null, name), element('dd', null, value));
        }
        const result = text('RE');
        if (result) {
            // Kept back until asked, so that a reader can guess the outcome.
            const dd = element('dd');
            const show = button('Result', 'Show the result', () => dd.replaceChildren(result));
            dd.appendChild(show);
            dl.append(element('dt', null, 'Result'), dd);
        }
        return dl;
    }

    // Runs a handler; a fault becomes a short notice, never a console error.
    guard(action) {
        try {
            action();
        } catch (e) {
            this.stop();
            this.message = 'The viewer stopped: ' + (e && e.message ? e.message : 'error');
            try {
                this.render();
            } catch (ignored) {
                // The message box keeps the last text it could show.
            }
        }
    }

    play() {
        const tick = () => this.guard(() => {
            this.timer = 0;
            const before = this.replay.node;
            this.navigate('forward', 1, true);
            if (this.replay.node !== before && this.replay.node.children.length)
                this.timer = setTimeout(tick, this.speed);
            else
                this.render();
        });
        this.timer = setTimeout(tick, this.speed);
    }

    stop() {
        if (this.timer)
            clearTimeout(this.timer);
        this.timer = 0;
    }

    navigate(how, count, playing) {
        if (!playing)
            this.stop();
        const replay = this.replay;
        const before = replay.node;
        const hadTrial = !!replay.trial;
        const changed = replay[how](count);
        this.clear();
        this.trialColor = 0;
        if (before !== replay.node || hadTrial) {
            this.opening = false;
            this.writeAddress();
        }
        if (changed === true)
            this.markNode = null;
        this.render();
    }

    // "#12", "#v9.3.1", "#g2/..." in a collection. Written a moment after a
    // step, with the tree's scrolling: both cost more than the step.
    writeAddress() {
        this.addressDue = true;
        this.soon();
    }

    soon() {
        if (this.settle)
            return;
        this.settle = setTimeout(() => this.guard(() => {
            this.settle = 0;
            if (this.scrollTo) {
                this.tree.scrollLeft = this.scrollTo[0];
                this.tree.scrollTop = this.scrollTo[1];
                this.scrollTo = null;
            }
            if (!this.addressDue)
                return;
            this.addressDue = false;
            const hash = '#' + (this.gameIndex ? 'g' + (this.gameIndex + 1) + '/' : '') +
                this.game.address(this.replay.node);
            if (location.hash === hash)
                return;
            try {
                history.replaceState(history.state, '', hash);
            } catch (e) {
                location.replace(hash);
            }
        }), 60);
    }

    // Goes to an address; false for none.
    follow(hash) {
        const m = /^#(?:g(\d{1,6})\/?)?(?:(\d{1,9})|v(\d{1,9}(?:\.\d{1,9})*))?$/.exec(hash);
        if (!m || hash.length < 2)
            return false;
        const g = m[1] ? Math.min(+m[1], this.roots.length) - 1 : 0;
        if (g !== this.gameIndex || (m[1] && !m[2] && !m[3]))
            this.load(Math.max(g, 0));
        this.opening = false;
        if (m[2] !== undefined) {
            this.replay.goToMove(+m[2]);
        } else if (m[3] !== undefined) {
            const node = this.game.locate(m[3]);
            if (node.depth >= this.replay.start.depth) {
                if (this.replay.seen)
                    for (let at = node; at && !this.replay.seen.has(at); at = at.parent)
                        this.replay.seen.add(at);
                this.replay.setNode(node);
            }
        }
        this.clear();
        return true;
    }

    pointAt(event) {
        const rect = this.svg.getBoundingClientRect();
        const g = this.geometry;
        if (!rect.width || !rect.height)
            return -1;
        const vx = (event.clientX - rect.left) * g.width / rect.width;
        const vy = (event.clientY - rect.top) * g.height / rect.height;
        const x = Math.round((vx - g.margin) / CELL) + g.x0;
        const y = Math.round((vy - g.margin) / CELL) + g.y0;
        if (x < g.x0 || y < g.y0 || x > g.x1 || y > g.y1)
            return -1;
        return y * this.game.width + x;
    }

    boardClick(event) {
        const point = this.pointAt(event);
        if (point < 0)
            return;
        const settings = this.game.settings;
        const replay = this.replay;
        if (settings.problem)
            return this.problemClick(point);
        if (!settings.click)
            return;
        this.stop();
        this.message = '';
        this.wrongPoint = -1;
        const color = settings.click === 1
            ? (event.shiftKey ? opponent(this.trialColor || replay.shown().toMove) : this.trialColor) : 0;
        const result = replay.tryMove(point, color);
        if (result.ok) {
            this.opening = false;
            this.trialColor = 0;
        } else {
            this.message = result.reason === 'ko' ? 'That retakes a ko.'
                : result.reason === 'suicide' ? 'That stone would have no liberty.'
                    : 'That point is taken.';
        }
        this.render();
    }

    // The reader's move in a problem; at a line's end the verdict, and all is shown.
    problemClick(point) {
        const replay = this.replay;
        this.stop();
        if (!replay.node.children.length)
            return;
        this.clear();
        if (replay.answer(point)) {
            this.opening = false;
            this.markNode = this.treeKey = null;
            if (!replay.node.children.length) {
                this.verdict = this.game.verdict(replay.node);
                this.message = this.verdict === 'right' ? 'Right: the problem is solved.'
                    : 'Wrong: this line fails. Retry, or step back and try again.';
                this.reveal();
            }
            this.writeAddress();
        } else {
            this.wrongPoint = point;
            this.verdict = 'wrong';
            this.message = 'Wrong: ' + pointName(this.game, point) + ' is not the move.';
        }
        this.render();
    }

    // The comment: 64 KiB, a button for the rest; the root's at the opening.
    showComment() {
        const node = this.replay.trial ? null : this.replay.node;
        const opening = this.opening && node && node !== this.game.root;
        if (node === this.commentNode && opening === this.commentOpening)
            return;
        this.commentNode = node;
        this.commentOpening = opening;
        const parts = node ? (opening ? (this.game.root.props.C || []) : []).concat(node.props.C || []) : [];
        const text = parts.join('\n\n').trim();
        this.commentFull = text;
        const long = text.length > COMMENT_LIMIT;
        this.commentText.textContent = long ? text.slice(0, COMMENT_LIMIT) + ' ...' : text;
        this.more.textContent = long ? 'Show the rest (' + (text.length - COMMENT_LIMIT) + ' characters)' : '';
        this.more.hidden = !long;
        this.comment.hidden = !text;
    }

    // Children, or siblings by ST; none in a problem until revealed.
    offered() {
        const node = this.replay.node;
        const siblings = (this.game.settings.style & 1) === 1;
        const list = siblings ? (node.parent ? node.parent.children : []) : node.children;
        if (list.length < 2 || this.replay.trial || !this.revealed)
            return null;
        return { list, siblings };
    }

    renderVariations(offer) {
        const box = this.variations;
        if (!offer && !box.firstChild)
            return;
        box.replaceChildren();
        if (!offer)
            return;
        const replay = this.replay;
        const chosen = offer.siblings ? offer.list.indexOf(replay.node) : replay.choices.get(replay.node) || 0;
        box.appendChild(document.createTextNode('Variations: '));
        offer.list.forEach((child, i) => {
            const move = this.game.move(child);
            const label = String.fromCharCode(65 + (i % 26)) + (move ? ' ' + pointName(this.game, move.point) : '');
            const b = button(label, null, () => this.guard(() => {
                if (offer.siblings)
                    replay.setNode(child);
                else
                    replay.choose(i);
                this.navigate('forward', 0);
            }));
            b.className = 'tv-variation';
            b.setAttribute('aria-pressed', i === chosen ? 'true' : 'false');
            box.appendChild(b);
        });
    }

    render() {
        const game = this.game;
        const replay = this.replay;
        const pos = replay.shown();
        const trial = replay.trial;
        const node = replay.node;
        const n = replay.moveNumber() + (trial ? trial.moves.length : 0);
        const move = game.move(node);
        let said = '';
        if (!trial && move) {
            said = colorName(move.color) + ' ' + (move.point === null ? 'passes' : pointName(game, move.point));
            if (pos.taken)
                said += ', captures ' + pos.taken;
        }
        let status = 'Move ' + replay.moveNumber() + (said ? ': ' + said : '');
        if (trial)
            status += ' + ' + trial.moves.length + ' trial';
        status += '. ' + colorName(pos.toMove) + ' to play.';
        if (pos.captures[BLACK] || pos.captures[WHITE])
            status += ' Captures: Black ' + pos.captures[BLACK] + ', White ' + pos.captures[WHITE] + '.';
        const name = trial ? '' : simpleText(prop(node, 'N')).slice(0, 200);
        if (name)
            status += ' ' + name;
        // Only what changed is written: an untouched element costs no layout.
        const text = (el, value) => {
            if (el.textContent !== value)
                el.textContent = value;
        };
        const attr = (el, key, value) => {
            if (value === null)
                el.removeAttribute(key);
            else if (el.getAttribute(key) !== value)
                el.setAttribute(key, value);
        };
        text(this.status, status);
        text(this.messageBox, this.message);
        const root = this.element;
        attr(root, 'data-move', String(n));
        attr(root, 'data-to-play', pos.toMove === BLACK ? 'B' : 'W');
        attr(root, 'data-verdict', this.verdict);
        const passed = move && move.point === null && !trial;
        if (this.passBox.hidden === !!passed)
            this.passBox.hidden = !passed;
        if (passed)
            text(this.passBox, said);
        this.showComment();
        const offer = this.offered();
        this.renderVariations(offer);
        text(this.colorButton, 'Trial: ' + colorName(this.trialColor || pos.toMove));
        attr(this.coordinateButton, 'aria-pressed', String(this.coordinates));
        text(this.playButton, this.timer ? 'Pause' : 'Play');
        attr(this.playButton, 'aria-pressed', String(!!this.timer));
        this.renderBoard(pos, offer);
        attr(this.svg, 'aria-label', 'Go board, ' + game.width + ' by ' + game.height +
             (said ? '. ' + said : '') + '.');
        this.renderTree();
    }

    // What a step never changes, for the part of the board shown.
    buildBoard() {
        const game = this.game;
        const v = game.window;
        const margin = this.coordinates ? 34 : 16;
        const g = this.geometry = {
            x0: v.x0, y0: v.y0, x1: v.x1, y1: v.y1, margin,
            width: margin * 2 + (v.x1 - v.x0) * CELL,
            height: margin * 2 + (v.y1 - v.y0) * CELL
        };
        const ax = (x) => margin + (x - v.x0) * CELL;
        const ay = (y) => margin + (y - v.y0) * CELL;
        this.ax = ax;
        this.ay = ay;
        let svg = this.svg;
        if (!svg) {
            svg = this.svg = svgElement('svg', {}, 'tv-svg');
            svg.setAttribute('role', 'img');
            svg.addEventListener('click', (event) => this.guard(() => this.boardClick(event)));
            let touch = null;
            svg.addEventListener('touchstart', (event) => {
                const t = event.changedTouches[0];
                touch = event.touches.length === 1 ? { x: t.clientX, y: t.clientY } : null;
            }, { passive: true });
            svg.addEventListener('touchend', (event) => {
                const t = event.changedTouches[0];
                if (!touch || !t)
                    return;
                const dx = t.clientX - touch.x, dy = t.clientY - touch.y;
                touch = null;
                if (Math.abs(dx) >= 40 && Math.abs(dx) > 2 * Math.abs(dy))
                    this.guard(() => this.navigate(dx < 0 ? 'forward' : 'back', 1));
            }, { passive: true });
            this.boardBox.insertBefore(svg, this.passBox);
        }
        svg.replaceChildren();
        svg.setAttribute('viewBox', '0 0 ' + g.width + ' ' + g.height);
        svg.setAttribute('data-x0', String(v.x0));
        svg.setAttribute('data-y0', String(v.y0));
        const wood = svgElement('rect', { x: 0, y: 0, width: g.width, height: g.height }, 'tv-wood');
        wood.setAttribute('fill', WOOD);
        svg.appendChild(wood);
        const lines = svgElement('g', {}, 'tv-grid');
        lines.setAttribute('stroke', INK);
        // Lines that go on beyond a cropped edge stick out by half a cell.
        const over = (at, edge) => (at === edge ? 0 : CELL / 2);
        for (let x = v.x0; x <= v.x1; x++)
            lines.appendChild(svgElement('line', {
                x1: ax(x), y1: ay(v.y0) - over(v.y0, 0), x2: ax(x), y2: ay(v.y1) + over(v.y1, game.height - 1)
            }));
        for (let y = v.y0; y <= v.y1; y++)
            lines.appendChild(svgElement('line', {
                x1: ax(v.x0) - over(v.x0, 0), y1: ay(y), x2: ax(v.x1) + over(v.x1, game.width - 1), y2: ay(y)
            }));
        svg.appendChild(lines);
        for (const [x, y] of starPoints(game.width, game.height)) {
            if (x < v.x0 || x > v.x1 || y < v.y0 || y > v.y1)
                continue;
            const dot = svgElement('circle', { cx: ax(x), cy: ay(y), r: 3 });
            dot.setAttribute('fill', INK);
            svg.appendChild(dot);
        }
        if (this.coordinates) {
            for (let x = v.x0; x <= v.x1; x++) {
                svg.appendChild(svgText(ax(x), ay(v.y0) - 22, 11, 'tv-coord', columnName(x)));
                svg.appendChild(svgText(ax(x), ay(v.y1) + 22, 11, 'tv-coord', columnName(x)));
            }
            for (let y = v.y0; y <= v.y1; y++) {
                const row = String(game.height - y);
                svg.appendChild(svgText(ax(v.x0) - 22, ay(y), 11, 'tv-coord', row));
                svg.appendChild(svgText(ax(v.x1) + 22, ay(y), 11, 'tv-coord', row));
            }
        }
        // A group a row: a change then costs Chromium the bounds of one row.
        this.rowLayers = [];
        for (let y = v.y0; y <= v.y1; y++)
            svg.appendChild(this.rowLayers[y] = svgElement('g', {}));
        this.lineLayer = svgElement('g', {});
        svg.appendChild(this.lineLayer);
        this.keys = [];
        this.drawn = [];
        this.was = null;
        this.lineKey = '';
    }

    // The node's markup and variation letters, worked out once a node.
    nodeMarks(offer) {
        const node = this.replay.trial ? null : this.replay.node;
        const key = node && offer && !(this.game.settings.style & 2)
            ? (this.replay.choices.get(node) || 0) : -1;
        if (this.markNode === node && this.markKey === key && this.markTrial === !!this.replay.trial)
            return this.marks;
        this.markNode = node;
        this.markKey = key;
        this.markTrial = !!this.replay.trial;
        const game = this.game;
        const marks = this.marks = node ? game.markup(node) : game.markup({ props: {}, dimFrom: null });
        marks.letters = [];
        if (key >= 0) {
            const chosen = offer.siblings ? offer.list.indexOf(node) : key;
            offer.list.forEach((child, i) => {
                const move = game.move(child);
                if (!move || move.point === null)
                    return;
                const letter = String.fromCharCode(65 + (i % 26));
                marks.letters[move.point] = (marks.letters[move.point] || '') +
                    (i === chosen ? letter.toLowerCase() : letter);
            });
        }
        marks.any = !!(marks.labels || marks.dim || marks.selected || marks.letters.length ||
                       marks.marks.some(Boolean) || marks.territory.some(Boolean));
        return marks;
    }

    // Each point's look is summed up in a key, and only changed points are
    // redrawn. Keys are worked out for every point where the markup or the
    // numbering changed, else only where stones, numbers or marks moved.
    renderBoard(pos, offer) {
        const game = this.game;
        const boardKey = this.coordinates + '/' + game.width;
        if (this.boardKey !== boardKey) {
            this.boardKey = boardKey;
            this.buildBoard();
        }
        const marks = this.nodeMarks(offer);
        const trial = this.replay.trial;
        const numbers = game.settings.numbers;
        const firstTrial = trial ? game.position(this.replay.node).moveNumber : 0;
        const w = game.width, g = this.geometry;
        const was = this.was;
        const check = (p) => {
            if (p < 0)
                return;
            const stone = pos.stones[p];
            const mark = marks.marks[p];
            const label = marks.labels ? marks.labels[p] || '' : '';
            const selected = marks.selected ? marks.selected[p] : 0;
            const letters = stone ? '' : marks.letters[p] || '';
            const marked = mark || label || selected;
            let number = '';
            if (stone && numbers && pos.numbers[p] && !marked)
                number = trial && pos.numbers[p] > firstTrial
                    ? String(pos.numbers[p] - firstTrial) : game.label(pos.numbers[p]);
            const last = stone && p === pos.last && !number && !marked ? 1 : 0;
            const key = stone + '' + mark + selected + (marks.dim ? marks.dim[p] : 0) + marks.territory[p] +
                last + (p === this.wrongPoint ? 1 : 0) + '|' + number + '|' + label + '|' + letters;
            if (this.keys[p] !== key) {
                this.keys[p] = key;
                this.drawPoint(p, pos, marks, number, label, letters, last);
            }
        };
        const all = !was || was.marks !== marks && (was.marks.any || marks.any) || was.firstTrial !== firstTrial;
        for (let y = g.y0; y <= g.y1; y++) {
            for (let x = g.x0; x <= g.x1; x++) {
                const p = y * w + x;
                if (all || pos.stones[p] !== was.stones[p] || pos.numbers[p] !== was.numbers[p])
                    check(p);
            }
        }
        if (!all)
            for (const p of [was.last, was.wrong, pos.last, this.wrongPoint])
                if (p >= 0 && p % w >= g.x0 && p % w <= g.x1 && p >= g.y0 * w && p < (g.y1 + 1) * w)
                    check(p);
        this.was = {
            marks, firstTrial, stones: pos.stones.slice(), numbers: pos.numbers.slice(), last: pos.last,
            wrong: this.wrongPoint
        };
        this.drawLines(marks);
    }

    drawPoint(p, pos, marks, number, label, letters, last) {
        const w = this.game.width;
        for (const el of this.drawn[p] || [])
            el.remove();
        const made = this.drawn[p] = [];
        const coord = pointLetters(p % w) + pointLetters((p / w) | 0);
        const cx = this.ax(p % w), cy = this.ay((p / w) | 0);
        const stone = pos.stones[p];
        const ink = stone === BLACK ? '#fff' : '#111';
        const r = CELL * 0.3;
        const add = (kind, el, fill, stroke, width) => {
            el.setAttribute('fill', fill);
            if (stroke) {
                el.setAttribute('stroke', stroke);
                el.setAttribute('stroke-width', String(width));
            }
            el.setAttribute('data-point', coord);
            el.setAttribute('data-kind', kind);
            this.rowLayers[(p / w) | 0].appendChild(el);
            made.push(el);
            return el;
        };
        const square = (half, className) =>
            svgElement('rect', { x: cx - half, y: cy - half, width: 2 * half, height: 2 * half }, className);
        const path = (d, className) => {
            const el = svgElement('path', {}, className);
            el.setAttribute('d', d);
            return el;
        };
        const cross = (d) => 'M' + (cx - d) + ' ' + (cy - d) + 'l' + 2 * d + ' ' + 2 * d + 'm0 ' + -2 * d +
            'l' + -2 * d + ' ' + 2 * d;
        if (stone)
            add(stone === BLACK ? 'stone-b' : 'stone-w', svgElement('circle', { cx, cy, r: CELL * 0.47 },
                stone === BLACK ? 'tv-stone tv-black' : 'tv-stone tv-white'), stone === BLACK ? '#111' : '#fafafa', '#111', 1);
        const terr = marks.territory ? marks.territory[p] : 0;
        if (terr)
            add(terr === BLACK ? 'territory-b' : 'territory-w', square(CELL * 0.18, 'tv-territory'),
                terr === BLACK ? '#111' : '#fafafa', '#555', 1);
        if (marks.dim && marks.dim[p])
            add('dim', square(CELL / 2, 'tv-dim'), WOOD).setAttribute('fill-opacity', '0.6');
        if (marks.selected && marks.selected[p])
            add('selected', square(r, 'tv-selected'), '#1a62d6').setAttribute('fill-opacity', '0.55');
        const mark = marks.marks[p];
        if (mark) {
            const shape = mark === 1 ? path('M' + cx + ' ' + (cy - r) + 'l' + r * 0.9 + ' ' + r * 1.6 + 'h' + -r * 1.8 + 'z', 'tv-mark')
                : mark === 2 ? square(r * 0.85, 'tv-mark') : mark === 3 ? svgElement('circle', { cx, cy, r }, 'tv-mark')
                    : path(cross(r * 0.8), 'tv-mark');
            add(MARK_KINDS[mark], shape, 'none', stone ? ink : '#111', 2);
        }
        // Text on an empty point wears a rim of wood that hides the lines.
        const write = (kind, text, size, className, fill) => {
            const t = add(kind, svgText(cx, cy, size, className, text), fill, stone ? '' : WOOD, 4);
            if (!stone)
                t.setAttribute('paint-order', 'stroke');
            return t;
        };
        if (label)
            write('label', label, label.length > 2 ? 10 : 13, 'tv-label', stone ? ink : '#111');
        if (number)
            write('number', number, number.length > 2 ? 10 : 12, 'tv-number', ink);
        if (letters) {
            const el = write('variation', letters.toUpperCase(), letters.length > 2 ? 9 : letters.length > 1 ? 11 : 14,
                             'tv-variation-letter', '#8a1010');
            if (letters !== letters.toUpperCase())
                el.setAttribute('font-weight', 'bold');
        }
        if (last)
            add('last', svgElement('circle', { cx, cy, r: CELL * 0.2 }, 'tv-last'), 'none', ink, 2);
        if (p === this.wrongPoint)
            add('cross', path(cross(r), 'tv-wrong-mark'), 'none', '#c00000', 3);
    }

    // Arrows and lines, over everything else; drawn again only when they change.
    drawLines(marks) {
        const key = marks.arrows.join(';') + '/' + marks.lines.join(';');
        if (key === this.lineKey)
            return;
        this.lineKey = key;
        const layer = this.lineLayer;
        layer.replaceChildren();
        const w = this.game.width;
        const xy = (p) => [this.ax(p % w), this.ay((p / w) | 0)];
        for (const [list, kind] of [[marks.arrows, 'arrow'], [marks.lines, 'line']]) {
            for (const [a, b] of list) {
                const [x1, y1] = xy(a);
                const [x2, y2] = xy(b);
                const group = svgElement('g', {}, 'tv-' + kind);
                group.setAttribute('data-kind', kind);
                group.setAttribute('stroke', '#b01010');
                group.setAttribute('fill', '#b01010');
                group.setAttribute('stroke-width', '2.5');
                group.appendChild(svgElement('line', { x1, y1, x2, y2 }));
                if (kind === 'arrow') {
                    const angle = Math.atan2(y2 - y1, x2 - x1);
                    const tip = (turn) => [x2 - 10 * Math.cos(angle + turn), y2 - 10 * Math.sin(angle + turn)];
                    const head = svgElement('polygon', {});
                    head.setAttribute('points', [x2, y2].concat(tip(0.45), tip(-0.45)).join(' '));
                    group.appendChild(head);
                }
                layer.appendChild(group);
            }
        }
    }

    // Only a window of the tree around the node is drawn, so a huge tree
    // costs what a small one does; a step inside it moves the selection.
    renderTree() {
        const game = this.game;
        const node = this.replay.node;
        const box = this.tree;
        const w = this.treeWindow;
        const inside = w && this.treeKey === game &&
            node.depth >= w.d0 + (w.d0 ? 3 : 0) && node.depth < w.d0 + TREE_COLUMNS - 3 &&
            node.row >= w.r0 + (w.r0 ? 1 : 0) && node.row < w.r0 + TREE_ROWS - 1;
        if (!inside) {
            this.treeKey = game;
            const d0 = Math.max(0, node.depth - (TREE_COLUMNS >> 1));
            const r0 = Math.max(0, node.row - (TREE_ROWS >> 1));
            this.treeWindow = { d0, r0 };
            this.treeItems = new Map();
            const items = [];
            const seen = this.replay.seen;
            let rows = 0;
            for (let r = r0; r < Math.min(game.rows.length, r0 + TREE_ROWS); r++) {
                const row = game.rows[r];
                const first = row[0].depth;
                for (let d = Math.max(d0, first); d < Math.min(d0 + TREE_COLUMNS, first + row.length); d++) {
                    const n = row[d - first];
                    if (seen && !seen.has(n))
                        continue;
                    const item = this.treeItem(n, d - d0, r - r0);
                    this.treeItems.set(n, item);
                    items.push(item);
                    rows = Math.max(rows, r - r0 + 1);
                }
            }
            box.replaceChildren(...items);
            box.style.height = Math.min(rows, TREE_ROWS / 2) * TREE_CELL + 8 + 'px';
            this.treeSelected = null;
        }
        const item = this.treeItems.get(node);
        if (this.treeSelected !== item) {
            if (this.treeSelected)
                this.treeSelected.setAttribute('aria-selected', 'false');
            if (item) {
                item.setAttribute('aria-selected', 'true');
                box.setAttribute('aria-activedescendant', item.id);
                this.scrollTo = [(node.depth - this.treeWindow.d0) * TREE_CELL - 120,
                    (node.row - this.treeWindow.r0) * TREE_CELL - 40];
                this.soon();
            }
            this.treeSelected = item;
        }
    }

    treeItem(node, column, row) {
        const move = this.game.move(node);
        const item = element('span', 'tv-node' + (move ? (move.color === BLACK ? ' tv-b' : ' tv-w') : ' tv-e') +
                             (node.props.C ? ' tv-c' : '') + (node.children.length > 1 ? ' tv-fork' : ''));
        item.id = 'tv-node-' + this.gameIndex + '-' + node.row + '-' + node.depth;
        item.setAttribute('role', 'treeitem');
        item.setAttribute('aria-selected', 'false');
        const name = simpleText(prop(node, 'N')).slice(0, 80);
        const said = (move ? 'Move ' + node.moves + ', ' + colorName(move.color) + ' ' +
                      pointName(this.game, move.point) : node.parent ? 'Node' : 'Start') +
            (name ? ', ' + name : '') + (node.props.C ? ', comment' : '') +
            (node.children.length > 1 ? ', ' + node.children.length + ' variations' : '');
        item.setAttribute('aria-label', said);
        item.title = said;
        item.style.left = column * TREE_CELL + 4 + 'px';
        item.style.top = row * TREE_CELL + 4 + 'px';
        item.tvNode = node;
        return item;
    }

    treeClick(event) {
        const node = event.target && event.target.tvNode;
        if (!node || node.depth < this.replay.start.depth)
            return;
        this.replay.setNode(node);
        this.navigate('forward', 0);
    }
}

api.View = View;

function addStyle() {
    if (document.getElementById('tervanil-viewer-style'))
        return;
    const style = document.createElement('style');
    style.id = 'tervanil-viewer-style';
    style.textContent = STYLE;
    (document.head || document.documentElement).appendChild(style);
}

const KEYS = {
    ArrowLeft: ['back', 1], ArrowRight: ['forward', 1], PageUp: ['back', 10], PageDown: ['forward', 10],
    Home: ['home'], End: ['end'], ArrowUp: ['line', -1], ArrowDown: ['line', 1]
};

function startViewer(script) {
    const applet = script.closest('applet');
    const fallback = applet ? applet.querySelector('.tervanil-fallback') : null;
    const notice = (text) => {
        addStyle();
        const p = element('p', 'tervanil-viewer-notice', text);
        if (fallback)
            fallback.appendChild(p);
        else
            script.parentNode.insertBefore(p, script);
    };
    let view;
    try {
        const param = applet && applet.querySelector('param[name="moves" i]');
        const record = param && param.getAttribute('value');
        if (typeof record !== 'string')
            throw new SgfError('the page holds no record');
        addStyle();
        view = new View(parseCollection(record), fallback);
        view.follow(location.hash);
        view.render();
        if (fallback)
            fallback.parentNode.replaceChild(view.element, fallback);
        else
            script.parentNode.insertBefore(view.element, script);
    } catch (e) {
        notice('The replay is not available: ' +
               (e instanceof SgfError ? e.message : 'the viewer could not draw this record') + '.');
        return;
    }
    document.addEventListener('keydown', (event) => {
        if (event.altKey || event.ctrlKey || event.metaKey || event.defaultPrevented)
            return;
        const target = event.target;
        const action = KEYS[event.key];
        if (!action || target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName))
            return;
        event.preventDefault();
        view.guard(() => view.navigate(action[0], action[1]));
    });
    window.addEventListener('hashchange', () => view.guard(() => {
        if (view.follow(location.hash))
            view.render();
    }));
}

if (typeof module !== 'undefined' && module.exports)
    module.exports = api;
if (typeof document !== 'undefined' && document.currentScript) {
    try {
        startViewer(document.currentScript);
    } catch (e) {
        // Nothing reaches the console: the page keeps its diagram.
    }
}
})();
