#include "record/move_stages.h"

#include "stream/byte_blocks.h"

#include <algorithm>
#include <array>
#include <bit>

namespace tervanil {
namespace {

using reflow::earliestBreak;
using reflow::nodesPerLine;
using reflow::probeOffset;

// The move node that most nodes are, such as ";B[pd]": its probe byte is the
// next node's ";", which lets a run of them be settled from their own bytes.
constexpr size_t sixByteMove = 6;
static_assert(sixByteMove == probeOffset, "the runs of moves are settled by their probe bytes");

// Whether the move node of six bytes that most nodes are, such as ";B[pd]",
// starts at `at`: no byte of it can open a character, hide a line break or
// escape, and its value closes at its last byte.
bool isSixByteMove(std::string_view text, size_t at) {
    if (at + sixByteMove > text.size())
        return false;
    const char* node = text.data() + at;
    return node[1] >= 'A' && node[1] <= 'Z' && node[2] == '[' && node[3] >= 'a' && node[3] <= 'z' &&
           node[4] >= 'a' && node[4] <= 'z' && node[5] == ']';
}

// The lanes of ten six-byte moves in a row, ";B[pd]" after ";B[pd]": the
// range each byte must lie in, and the four lanes past them, which may hold
// anything.
struct MoveLanes {
    std::array<unsigned char, ByteBlock::size> lowest{}, highest{};
};

constexpr MoveLanes tenMoveLanes() {
    MoveLanes lanes;
    constexpr std::array<std::pair<char, char>, 6> node{
        {{';', ';'}, {'A', 'Z'}, {'[', '['}, {'a', 'z'}, {'a', 'z'}, {']', ']'}}};
    for (size_t lane = 0; lane < ByteBlock::size; ++lane) {
        const bool inNode = lane < sixByteMove * nodesPerLine;
        lanes.lowest[lane] =
            inNode ? static_cast<unsigned char>(node[lane % sixByteMove].first) : 0;
        lanes.highest[lane] =
            inNode ? static_cast<unsigned char>(node[lane % sixByteMove].second) : 0xFF;
    }
    return lanes;
}

// How many six-byte moves stand one after another from `bytes` on, up to a line;
// 64 bytes must be readable there. Each byte is checked against its range all
// at once, rather than in one decision after another.
int sixByteMovesInARow(const char* bytes) {
    static constexpr MoveLanes moveLanes = tenMoveLanes();
    std::uint64_t fitting = 0;
#if defined(__SSE2__)
    for (int part = 0; part < simd::count; ++part) {
        const size_t offset = simd::width * static_cast<size_t>(part);
        const simd::Register chunk = simd::load(bytes + offset);
        const simd::Register clamped =
            simd::lower(simd::higher(chunk, simd::load(&moveLanes.lowest[offset])),
                        simd::load(&moveLanes.highest[offset]));
        fitting |= simd::tops(simd::equal(clamped, chunk)) << offset;
    }
#else
    for (size_t lane = 0; lane < ByteBlock::size; ++lane) {
        const auto byte = static_cast<unsigned char>(bytes[lane]);
        fitting |= std::uint64_t{byte >= moveLanes.lowest[lane] && byte <= moveLanes.highest[lane]}
                   << lane;
    }
#endif
    return static_cast<int>(ByteBlock::before(~fitting) / sixByteMove);
}

} // namespace

void LineBreakDropper::feed(std::string_view bytes) {
    m_out.start(bytes.size() + 1); // a CR held back from the last chunk
    size_t runStart = 0;
    size_t i = 0;
    if (m_crPending) {
        m_crPending = false;
        if (!bytes.empty() && bytes[0] == '\n') {
            i = runStart = 1;
        } else {
            m_out.add("\r");
            m_scanner.step('\r');
        }
    }
    const size_t size = bytes.size();
    // Where blocks read nothing, as in a value with an escape after every few
    // bytes, the bytes are read by themselves for a block's length before
    // blocks are tried again, rather than a block made in vain for each.
    size_t blocksFrom = 0;
    while (i < size) {
        // Blocks read by their masks as far as they go; the byte where they
        // stop is read by itself.
        if (m_scanner.mode() != SgfScanner::Mode::ByteDue && i >= blocksFrom) {
            if (const size_t read = dropInBlocks(bytes, i, runStart)) {
                i += read;
                continue;
            }
            blocksFrom = i + ByteBlock::size;
        }
        // The bytes that change nothing are passed over in one loop.
        switch (m_scanner.mode()) {
        case SgfScanner::Mode::Outside:
            i = m_outsideStops.find(bytes, i);
            break;
        case SgfScanner::Mode::InValue:
            i = m_valueStops.find(bytes, i);
            break;
        case SgfScanner::Mode::ByteDue:
            break;
        }
        if (i == size)
            break;
        const char c = bytes[i];
        if (m_scanner.mode() == SgfScanner::Mode::Outside) {
            // The usual move node and a value closed within the chunk by a "]"
            // that nothing escapes leave the scanner where it was, and hold
            // no line break outside values: passed over whole.
            if (c == ';') {
                if (!isSixByteMove(bytes, i)) {
                    ++i;
                    continue;
                }
                do
                    i += sixByteMove;
                while (i < size && bytes[i] == ';' && isSixByteMove(bytes, i));
                continue;
            }
            if (c == '[') {
                const size_t end = m_valueStops.find(bytes, i + 1);
                if (end < size && bytes[end] == ']') {
                    i = end + 1;
                    continue;
                }
            }
        }
        if (m_scanner.atOutsideBoundary()) {
            if (c == '\n') {
                m_out.copyRun(bytes, runStart, i);
                runStart = ++i;
                continue;
            }
            if (c == '\r') {
                if (i + 1 == size) {
                    m_out.copyRun(bytes, runStart, i);
                    m_crPending = true;
                    runStart = size;
                    break;
                }
                if (bytes[i + 1] == '\n') {
                    m_out.copyRun(bytes, runStart, i);
                    runStart = i += 2;
                    continue;
                }
            }
        }
        m_scanner.step(static_cast<unsigned char>(c));
        ++i;
    }
    m_out.copyRun(bytes, runStart, size);
    if (!m_out.empty())
        m_out.handTo(m_next);
}

// Reads blocks of bytes from `at` on by their masks, as far as they tell where
// the values are, and drops the line breaks outside them there; returns the
// bytes read. A block ends before a CR at its end, whose LF it does not show,
// and before a lead byte there: the next one starts there. A CR right before
// `at` is none of theirs: the caller has dealt with it.
size_t LineBreakDropper::dropInBlocks(std::string_view bytes, size_t at, size_t& runStart) {
    bool inValue = m_scanner.mode() == SgfScanner::Mode::InValue;
    const size_t from = at;
    while (at + ByteBlock::size <= bytes.size()) {
        const SgfBlock block(bytes.data() + at, inValue, m_hasLeadBytes);
        const bool crLast =
            bytes[at + ByteBlock::size - 1] == '\r' && (block.trail & SgfBlock::lastByte) == 0;
        const size_t read = crLast ? std::min(block.readable, ByteBlock::size - 1) : block.readable;
        // An LF outside values is dropped, and with it a CR right before it
        // that is no trail byte, which then stands outside values too, among
        // the bytes read.
        for (std::uint64_t lf = block.outside('\n') & ByteBlock::first(read); lf != 0;
             lf &= lf - 1) {
            const auto place = static_cast<size_t>(std::countr_zero(lf));
            const bool pair = place > 0 && bytes[at + place - 1] == '\r' &&
                              ((block.trail >> (place - 1)) & 1) == 0;
            m_out.copyRun(bytes, runStart, at + place - (pair ? 1 : 0));
            runStart = at + place + 1;
        }
        inValue = block.insideAfter(read, inValue);
        at += read;
        // A stop among the bytes ends the blocks; a CR or a lead byte held
        // back does not.
        if (block.stopped)
            break;
    }
    if (at > from)
        m_scanner.resume(inValue);
    return at - from;
}

void LineBreakDropper::finish() {
    if (m_crPending) {
        m_crPending = false;
        m_next.feed("\r");
    }
    m_next.finish();
}

void Reflow::feed(std::string_view bytes) {
    // A break needs ten nodes since the last, of a byte each at least; one may
    // be due from the last chunk.
    m_out.start(bytes.size() + 2 * (bytes.size() / nodesPerLine + 1));
    for (size_t i = 0; i < bytes.size(); ++i) {
        settleBeforeSixthByte(bytes[i]);
        if (canSkim()) {
            i = skim(bytes, i);
            if (i == bytes.size())
                break;
        }
        read(bytes[i]);
    }
    if (!m_out.empty())
        m_next.feed(m_out.text());
}

// A node waiting on its sixth byte is settled before that byte is read, when
// it is no ")": only a ")" there, outside values, would have it settle
// otherwise, and the bytes on can then be skimmed. A run of nodes entered
// byte by byte, as at a chunk's start, would else stay byte by byte, each
// node waiting while the next one starts.
void Reflow::settleBeforeSixthByte(char sixth) {
    if (sixth == ')' || m_nodesCount == 0 || m_nodes[m_nodesFirst] + probeOffset != m_count)
        return;
    const size_t node = m_nodes[m_nodesFirst];
    m_nodesFirst = (m_nodesFirst + 1) % window;
    --m_nodesCount;
    decide(node, false);
}

// A node other than a six-byte move, met while skimming, is settled from its
// sixth byte as well, with no look at the bytes between: it counts unless that
// byte is a ")", which may end the scan, or the node fills the line, whose
// break waits for a safe spot; those two are read byte by byte. Returns
// whether the node was settled here.
bool Reflow::settleBySixthByte(char sixth) {
    if (!m_line.examines(m_count))
        return true;
    if (sixth == ')' || m_line.room() == 1)
        return false;
    m_line.count(m_count);
    return true;
}

// Nothing waits on the bytes to come: no node for its sixth byte, no break
// for its spot.
bool Reflow::canSkim() const {
    return m_nodesCount == 0 && !m_searchFrom &&
           !(m_breakBefore && !m_breakWritten && *m_breakBefore > m_count);
}

// Reads on from `from` in runs: bytes that change nothing are passed over, six-
// byte moves are settled from their own bytes. Stops before a node that needs
// a closer look (read byte by byte), or at the end; returns where it stopped.
size_t Reflow::skim(std::string_view bytes, size_t from) {
    const size_t size = bytes.size();
    size_t i = from;
    size_t runStart = from;
    const auto passOver = [&](size_t to) {
        m_count += to - i;
        i = to;
    };
    while (i < size) {
        if (m_breakBefore == m_count && !m_breakWritten) {
            m_out.copyRun(bytes, runStart, i);
            m_out.add("\r\n");
            m_breakWritten = true;
            runStart = i;
        }
        if (m_scanEnded && !m_searchFrom) {
            passOver(size); // nothing more is examined or broken
            break;
        }
        switch (m_scanner.mode()) {
        case SgfScanner::Mode::Outside:
            passOver(m_outsideStops.find(bytes, i));
            break;
        case SgfScanner::Mode::InValue:
            passOver(m_valueStops.find(bytes, i));
            break;
        case SgfScanner::Mode::ByteDue:
            break;
        }
        if (i == size)
            break;
        if (bytes[i] == ';' && m_scanner.atOutsideBoundary()) {
            // The byte six on must be here too, for the look at it.
            if (i + probeOffset >= size)
                break;
            if (!isSixByteMove(bytes, i)) {
                if (!settleBySixthByte(bytes[i + probeOffset]))
                    break;
                passOver(i + 1);
                continue;
            }
            // A run of six-byte moves, up to a full line or the end of the scan;
            // where every node is examined, read ten at a time.
            if (!m_scanEnded && m_line.examines(m_count) && i + ByteBlock::size <= size) {
                const int moves = std::min(sixByteMovesInARow(bytes.data() + i), m_line.room());
                // Each node's probe byte is the next one's ";", but the last's,
                // which closes a value: a ")" there ends the scan.
                const size_t runEnd = i + sixByteMove * static_cast<size_t>(moves);
                m_scanEnded = reflow::endsScan(bytes[runEnd], true);
                const int counted = moves - (m_scanEnded ? 1 : 0);
                const size_t first = m_count;
                passOver(runEnd);
                for (int move = 0; move < counted; ++move) {
                    const size_t node = first + sixByteMove * static_cast<size_t>(move);
                    if (m_line.count(node))
                        breakBehindMove(node);
                }
                continue;
            }
            do {
                const size_t node = m_count;
                passOver(i + sixByteMove);
                if (m_scanEnded || !m_line.examines(node))
                    continue;
                if (reflow::endsScan(bytes[i], true)) {
                    m_scanEnded = true;
                    break;
                }
                if (m_line.count(node)) {
                    breakBehindMove(node);
                    break;
                }
            } while (i + sixByteMove < size && bytes[i] == ';' && isSixByteMove(bytes, i));
            continue;
        }
        if (bytes[i] == '[' && m_scanner.mode() == SgfScanner::Mode::Outside) {
            // A value closed within the chunk by a "]" that nothing escapes
            // leaves the scanner where it was: passed over whole.
            const size_t end = m_valueStops.find(bytes, i + 1);
            if (end < size && bytes[end] == ']') {
                passOver(end + 1);
                continue;
            }
        }
        m_scanner.step(static_cast<unsigned char>(bytes[i]));
        passOver(i + 1);
    }
    m_out.copyRun(bytes, runStart, i);
    return i;
}

// The six-byte move at `node` filled the line: the spot behind its "]" is the
// earliest and a break may follow a "]", so the break goes there.
void Reflow::breakBehindMove(size_t node) {
    static_assert(earliestBreak == sixByteMove && reflow::breakMayFollow(']', true));
    m_breakBefore = node + earliestBreak;
    m_breakWritten = false;
}

void Reflow::writeBreakIfDue() {
    if (m_breakBefore == m_count - 1 && !m_breakWritten) {
        m_out.add("\r\n");
        m_breakWritten = true;
    }
}

void Reflow::read(char c) {
    const size_t ordinal = m_count++;
    const ByteRole role = m_scanner.step(static_cast<unsigned char>(c));
    m_seen[ordinal % window] = {c, role == ByteRole::Outside,
                                reflow::breakMayFollow(c, m_scanner.atOutsideBoundary())};
    // The node six bytes back has its sixth byte now.
    if (m_nodesCount > 0 && m_nodes[m_nodesFirst] + probeOffset == ordinal) {
        const size_t node = m_nodes[m_nodesFirst];
        m_nodesFirst = (m_nodesFirst + 1) % window;
        --m_nodesCount;
        decide(node, false);
    }
    writeBreakIfDue();
    m_out.add(c);
    if (m_searchFrom && ordinal >= *m_searchFrom && seen(ordinal).safeBehind) {
        m_breakBefore = ordinal + 1;
        m_breakWritten = false;
        m_searchFrom.reset();
    }
    if (c == ';' && role == ByteRole::Outside && !m_scanEnded) {
        m_nodes[(m_nodesFirst + m_nodesCount) % window] = ordinal;
        ++m_nodesCount;
    }
}

// The ordinal a break still to be written stands before, when it is near
// enough to the node to matter: a spot not found yet lies further on than the
// node's sixth byte, except at the end, where it is the end.
std::optional<size_t> Reflow::breakAhead(size_t node, bool atEnd) const {
    if (m_searchFrom)
        return atEnd ? std::optional<size_t>(m_count) : std::nullopt;
    if (m_breakBefore && *m_breakBefore > node)
        return m_breakBefore;
    return std::nullopt;
}

void Reflow::decide(size_t node, bool atEnd) {
    if (m_scanEnded || !m_line.examines(node))
        return;
    size_t offset = probeOffset;
    bool closerPossible = true;
    if (const std::optional<size_t> spot = breakAhead(node, atEnd)) {
        const size_t distance = *spot - node;
        if (distance == probeOffset || distance + 1 == probeOffset)
            closerPossible = false; // the inserted CR or LF stands there
        else if (distance < probeOffset)
            offset -= 2;
    }
    const size_t probe = node + offset;
    if (closerPossible && probe < m_count &&
        reflow::endsScan(seen(probe).byte, seen(probe).outside)) {
        m_scanEnded = true;
        return;
    }
    if (!m_line.count(node))
        return;
    m_breakBefore.reset();
    m_breakWritten = false;
    // The bytes read already from the earliest spot on; later ones are looked
    // at as they come.
    for (size_t at = node + earliestBreak - 1; at < m_count; ++at) {
        if (seen(at).safeBehind) {
            m_breakBefore = at + 1;
            return;
        }
    }
    m_searchFrom = node + earliestBreak - 1;
}

void Reflow::finish() {
    m_out.start(2);
    while (m_nodesCount > 0) {
        const size_t node = m_nodes[m_nodesFirst];
        m_nodesFirst = (m_nodesFirst + 1) % window;
        --m_nodesCount;
        decide(node, true);
    }
    // A break due at the very end; a value left open or half a character there
    // would take it in, so then there is none.
    const bool breakAtEnd =
        m_searchFrom.has_value() || (m_breakBefore == m_count && !m_breakWritten);
    if (breakAtEnd && m_scanner.atOutsideBoundary())
        m_out.add("\r\n");
    if (!m_out.empty())
        m_next.feed(m_out.text());
    m_next.finish();
}

} // namespace tervanil
