#pragma once
// The scalar block kernel: each search a plain loop over bytes, or memchr
// where one byte value is looked for. Every processor runs it; it is also
// the reference that the tests hold the vector kernels to.

#include "stream/kernel_shared.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tervanil::kernels::scalar {

/// The position of the first byte at or after `from` that `wanted` holds, or
/// the size. Four bytes are looked up before one decision: most stretches of
/// text hold none, and a loop that decides at each byte stumbles at each
/// stop.
inline size_t firstOf(const std::array<bool, 256>& wanted, std::string_view text, size_t from) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    // Summed, not joined by ||, so that the four lookups make one decision.
    const auto noneOfFour = [&](size_t at) {
        const int found = wanted[bytes[at]] + wanted[bytes[at + 1]] + wanted[bytes[at + 2]] +
                          wanted[bytes[at + 3]];
        return found == 0;
    };
    while (from + 4 <= size && noneOfFour(from))
        from += 4;
    while (from < size && !wanted[bytes[from]])
        ++from;
    return from;
}

/// The position of the first listed byte of `stops` at or after `from`, or
/// of a lead byte whose trail byte lies past the end; or the size. `from`
/// must stand between characters.
inline size_t findStop(const StopBytes& stops, std::string_view text, size_t from) {
    for (;;) {
        from = firstOf(stops.stop, text, from);
        if (from == text.size() || !stops.lead[static_cast<unsigned char>(text[from])] ||
            from + 1 == text.size())
            return from;
        from += 2; // a character
    }
}

/// Finds the line breaks that the load makes CR LF: a lone CR or LF, not a
/// trail byte. Also stops at a CR last in the text, whose LF may come next,
/// and at a lead byte last in it, whose trail byte does. Made for one text,
/// whose stops are asked for in order.
class LoneBreakFinder {
  public:
    LoneBreakFinder(std::string_view text, bool shiftJis) : m_text(text), m_shiftJis(shiftJis) {}

    /// The first stop at or after `from`, which stands between characters
    /// and past the LF of any CR before it; or the size.
    size_t next(size_t from) {
        const size_t size = m_text.size();
        for (;;) {
            const size_t at = m_shiftJis ? findStop(shiftJisBreaks(), m_text, from) : nearest(from);
            if (at == size || m_text[at] == '\n')
                return at;
            if (at + 1 == size)
                return at; // a CR or a lead byte, last
            if (m_text[at] == '\r' && m_text[at + 1] != '\n')
                return at;
            from = at + 2; // a CR LF pair, or a character
        }
    }

  private:
    static const StopBytes& shiftJisBreaks() {
        static const StopBytes breaks("\r\n", CodePage::ShiftJis);
        return breaks;
    }

    // Without lead bytes, each of CR and LF is looked for with memchr, the
    // fastest scan the library has, and looked for again only once passed.
    size_t nearest(size_t from) {
        if (!m_searched || m_nextCr < from)
            m_nextCr = memchrFrom('\r', from);
        if (!m_searched || m_nextLf < from)
            m_nextLf = memchrFrom('\n', from);
        m_searched = true;
        return std::min(m_nextCr, m_nextLf);
    }

    size_t memchrFrom(char c, size_t from) const {
        if (from >= m_text.size())
            return m_text.size();
        const void* found = std::memchr(m_text.data() + from, c, m_text.size() - from);
        return found ? static_cast<size_t>(static_cast<const char*>(found) - m_text.data())
                     : m_text.size();
    }

    std::string_view m_text;
    bool m_shiftJis;
    bool m_searched = false;
    size_t m_nextCr = 0, m_nextLf = 0;
};

/// The bytes that SGF reading must look at, outside values and inside them:
/// brackets, the escape, the LF and lead bytes.
struct SgfStops {
    explicit SgfStops(bool shiftJis) {
        const CodePage codePage = shiftJis ? CodePage::ShiftJis : CodePage::SingleByte;
        for (unsigned value = 0; value < 256; ++value) {
            const auto byte = static_cast<unsigned char>(value);
            lead[value] = isLeadByte(codePage, byte);
            outside[value] = lead[value] || byte == '[' || byte == ']' || byte == '\n';
            inside[value] = lead[value] || byte == '[' || byte == ']' || byte == '\\';
        }
    }
    static const SgfStops& of(bool shiftJis) {
        static const SgfStops singleByte(false), shiftJisText(true);
        return shiftJis ? shiftJisText : singleByte;
    }

    std::array<bool, 256> outside{}, inside{}, lead{};
};

/// Reads SGF text from `from`, which stands between characters, inside a
/// value or not as `inValue` says, for the line breaks outside values. Calls
/// `lineFeed(at, afterCr)` for each LF outside values, `afterCr` when a CR
/// that is no trail byte stands right before it, at or after `from`. Stops
/// before the first byte it leaves to the byte-by-byte reading: an escape, a
/// bracket that neither opens nor closes a value, and a CR outside values or
/// a lead byte that is last in the text; returns its position, or the size,
/// with `inValue` the state there.
template <class LineFeed>
size_t readSgf(std::string_view text, size_t from, bool& inValue, bool shiftJis,
               LineFeed&& lineFeed) {
    const SgfStops& stops = SgfStops::of(shiftJis);
    const size_t size = text.size();
    const char* data = text.data();
    size_t at = from;
    size_t trailAt = SIZE_MAX; // the last trail byte passed
    while (at < size) {
        // The usual move nodes, ";B[pd]", leave the state as it was and hold
        // no LF: passed over whole, in a loop that seldom stumbles.
        if (!inValue)
            while (at + sixByteMove.size() <= size && isSixByteMove(data + at))
                at += sixByteMove.size();
        at = firstOf(inValue ? stops.inside : stops.outside, text, at);
        if (at == size)
            break;
        const char c = data[at];
        if (stops.lead[static_cast<unsigned char>(c)]) {
            if (at + 1 == size)
                return at;
            trailAt = at + 1;
            at += 2;
        } else if (c == (inValue ? ']' : '[')) {
            inValue = !inValue;
            ++at;
        } else if (c == '\n') {
            lineFeed(at, at > from && data[at - 1] == '\r' && trailAt != at - 1);
            ++at;
        } else {
            return at;
        }
    }
    if (!inValue && size > from && data[size - 1] == '\r' && trailAt != size - 1)
        return size - 1;
    return size;
}

/// Reads SGF text from `from`, which stands between characters, inside a
/// value or not as `inValue` says, for the parentheses outside values, which
/// open and close game trees. Calls `parenthesis(at)` for each and stops right
/// after one for which it returns false. Otherwise stops before the first byte
/// it leaves to the byte-by-byte reading: an escape, a bracket that neither
/// opens nor closes a value, a lead byte that is last in the text. Returns the
/// position where it stopped, or the size, with `inValue` the state there.
template <class Parenthesis>
size_t readTreeParentheses(std::string_view text, size_t from, bool& inValue, bool shiftJis,
                           Parenthesis&& parenthesis) {
    const CodePage codePage = shiftJis ? CodePage::ShiftJis : CodePage::SingleByte;
    const size_t size = text.size();
    size_t at = from;
    while (at < size) {
        const char c = text[at];
        if (isLeadByte(codePage, static_cast<unsigned char>(c))) {
            if (at + 1 == size)
                return at;
            at += 2;
        } else if (c == (inValue ? ']' : '[')) {
            inValue = !inValue;
            ++at;
        } else if (c == '[' || c == ']' || (inValue && c == '\\')) {
            return at;
        } else if (!inValue && (c == '(' || c == ')')) {
            ++at;
            if (!parenthesis(at - 1))
                return at;
        } else {
            ++at;
        }
    }
    return size;
}

/// How many six-byte moves stand one after another from `bytes` on, up to as
/// many as a block holds; a block's bytes must be readable there.
inline int sixByteMovesInARow(const char* bytes) {
    int moves = 0;
    while (moves < static_cast<int>(blockSize / sixByteMove.size()) &&
           isSixByteMove(bytes + sixByteMove.size() * static_cast<size_t>(moves)))
        ++moves;
    return moves;
}

} // namespace tervanil::kernels::scalar
