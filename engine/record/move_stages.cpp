#include "record/move_stages.h"

#include "stream/kernels.h"

#include <algorithm>

namespace tervanil {
namespace {

using reflow::earliestBreak;
using reflow::nodesPerLine;
using reflow::probeOffset;

// The move node that most nodes are, such as ";B[pd]": its probe byte is the
// next node's ";", which lets a run of them be settled from their own bytes.
constexpr size_t sixByteMove = kernels::sixByteMove.size();
static_assert(sixByteMove == probeOffset, "the runs of moves are settled by their probe bytes");

// Whether a six-byte move node, such as ";B[pd]", starts at `at`.
bool isSixByteMove(std::string_view text, size_t at) {
    return at + sixByteMove <= text.size() && kernels::isSixByteMove(text.data() + at);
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
    // Where the kernel reads nothing, as in a value with an escape after every
    // few bytes, the bytes are read by themselves for a block's length before
    // it is tried again, rather than a block made in vain for each.
    size_t blocksFrom = 0;
    while (i < size) {
        // The kernel reads as far as it can tell where the values are; the
        // byte where it stops is read by itself.
        if (m_scanner.mode() != SgfScanner::Mode::ByteDue && i >= blocksFrom) {
            if (const size_t read = dropInBlocks(bytes, i, runStart)) {
                i += read;
                continue;
            }
            blocksFrom = i + kernels::blockSize;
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

// Reads from `at` on, as far as the block kernel tells where the values are,
// and drops the line breaks outside them there; returns the bytes read. A CR
// right before `at` is none of its: the caller has dealt with it.
size_t LineBreakDropper::dropInBlocks(std::string_view bytes, size_t at, size_t& runStart) {
    bool inValue = m_scanner.mode() == SgfScanner::Mode::InValue;
    // An LF outside values is dropped, and with it a CR right before it that
    // is no trail byte.
    const size_t stop = kernels::chosen::readSgf(
        bytes, at, inValue, m_hasLeadBytes, [&](size_t lineFeed, bool afterCr) {
            m_out.copyRun(bytes, runStart, lineFeed - (afterCr ? 1 : 0));
            runStart = lineFeed + 1;
        });
    if (stop > at)
        m_scanner.resume(inValue);
    return stop - at;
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
            if (!m_scanEnded && m_line.examines(m_count) && i + kernels::blockSize <= size) {
                const int moves =
                    std::min(kernels::chosen::sixByteMovesInARow(bytes.data() + i), m_line.room());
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
