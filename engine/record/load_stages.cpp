#include "record/load_stages.h"

#include "stream/byte_blocks.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tervanil {
namespace {

// Finds the next CR or LF in a text without lead bytes. Each is looked for
// with memchr, the fastest scan the library has, and looked for again only
// once passed.
class LineBreakFinder {
  public:
    explicit LineBreakFinder(std::string_view text)
        : m_text(text), m_nextCr(find('\r', 0)), m_nextLf(find('\n', 0)) {}

    size_t next(size_t from) {
        if (m_nextCr < from)
            m_nextCr = find('\r', from);
        if (m_nextLf < from)
            m_nextLf = find('\n', from);
        return std::min(m_nextCr, m_nextLf);
    }

  private:
    size_t find(char c, size_t from) const {
        if (from >= m_text.size())
            return m_text.size();
        const void* found = std::memchr(m_text.data() + from, c, m_text.size() - from);
        return found ? static_cast<size_t>(static_cast<const char*>(found) - m_text.data())
                     : m_text.size();
    }

    std::string_view m_text;
    size_t m_nextCr, m_nextLf;
};

} // namespace

void NulCut::feed(std::string_view bytes) {
    if (m_cut)
        return;
    const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
    if (nul == nullptr) {
        m_next.feed(bytes);
        return;
    }
    m_cut = true;
    const size_t kept = static_cast<size_t>(static_cast<const char*>(nul) - bytes.data());
    if (kept > 0)
        m_next.feed(bytes.substr(0, kept));
}

void LineBreakNormaliser::feed(std::string_view bytes) {
    if (bytes.empty())
        return;
    // Each lone CR or LF grows by a byte, and a CR may be due from the last chunk.
    m_out.start(2 * bytes.size() + 2);
    size_t i = 0;
    if (m_trailPending) {
        m_trailPending = false;
        i = 1;
    } else if (m_crPending) {
        m_crPending = false;
        m_out.add("\r\n");
        if (bytes[0] == '\n')
            i = 1;
        bytes.remove_prefix(i);
        i = 0;
    }
    // Bytes go on in runs; only a lone CR or LF breaks a run.
    size_t runStart = 0;
    const size_t size = bytes.size();
    LineBreakFinder breaks(bytes);
    const auto nextStop = [&](size_t from) {
        return m_hasLeadBytes ? m_stops.find(bytes, from) : breaks.next(from);
    };
    // The blocks read all but the last few bytes, which are read by themselves.
    i += normaliseBlocks(bytes, i, runStart);
    for (;;) {
        if ((i = nextStop(i)) >= size)
            break;
        const char c = bytes[i];
        if (c == '\n') {
            m_out.copyRun(bytes, runStart, i);
            m_out.add("\r\n");
            runStart = ++i;
        } else if (c == '\r') {
            if (i + 1 == size) {
                m_out.copyRun(bytes, runStart, i);
                m_crPending = true;
                runStart = ++i;
            } else if (bytes[i + 1] == '\n') {
                i += 2;
            } else {
                m_out.copyRun(bytes, runStart, i);
                m_out.add("\r\n");
                runStart = ++i;
            }
        } else { // a lead byte
            if (i + 1 == size)
                m_trailPending = true;
            i += 2;
        }
    }
    // A chunk that needed nothing added goes on as it came, without a copy.
    if (m_out.empty() && runStart == 0) {
        m_next.feed(bytes);
        return;
    }
    m_out.copyRun(bytes, runStart, size);
    if (!m_out.empty())
        m_next.feed(m_out.text());
}

// Reads blocks of bytes from `at` on by their masks, as far as they settle
// every byte, and makes each lone CR or LF there a CR LF; returns the bytes
// read. A block ends before a CR at its end, whose LF it does not show, and
// before a lead byte there: the next one starts there. The blocks must start
// between characters, past the LF of any CR before them.
size_t LineBreakNormaliser::normaliseBlocks(std::string_view bytes, size_t at, size_t& runStart) {
    const size_t from = at;
    bool trailLast = false; // the byte before `at` is a trail byte
    while (at + ByteBlock::size <= bytes.size()) {
        const ByteBlock block(bytes.data() + at);
        // Most blocks hold CR LF pairs only, each LF right after a CR, as a
        // look one byte back tells, where that byte was read here too and is
        // no trail byte.
        if (at > from && !trailLast && bytes[at + ByteBlock::size - 1] != '\r' &&
            !(m_hasLeadBytes && block.anyHigh()) &&
            block.sameWhere('\n', ByteBlock(bytes.data() + at - 1), '\r')) {
            at += ByteBlock::size;
            continue;
        }
        // A trail byte is no line break, and the block ends before a lead
        // byte last in it, as before a CR there.
        const std::uint64_t leads = m_hasLeadBytes ? shiftJisLeadBytes(block) : 0;
        const std::uint64_t cr = block.mask('\r') & ~(leads << 1);
        const std::uint64_t lf = block.mask('\n') & ~(leads << 1);
        const size_t read = ByteBlock::before((leads | cr) & SgfBlock::lastByte);
        std::uint64_t lone = ((lf & ~(cr << 1)) | (cr & ~(lf >> 1))) & ByteBlock::first(read);
        for (; lone != 0; lone &= lone - 1) {
            const size_t lineBreak = at + static_cast<size_t>(std::countr_zero(lone));
            m_out.copyRun(bytes, runStart, lineBreak);
            m_out.add("\r\n");
            runStart = lineBreak + 1;
        }
        trailLast = ((leads << 1) & SgfBlock::lastByte) != 0;
        at += read;
    }
    return at - from;
}

void LineBreakNormaliser::finish() {
    if (m_crPending) {
        m_crPending = false;
        m_next.feed("\r\n");
    }
    m_next.finish();
}

} // namespace tervanil
