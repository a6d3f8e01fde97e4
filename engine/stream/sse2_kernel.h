#pragma once
// The SSE2 block kernel: reads text 64 bytes at a time, as masks of one bit a
// byte, in four registers of 16 bytes. A search reads a block by its masks as
// far as they settle every byte; its results are those of the scalar kernel,
// which reads the last bytes of a text, too few for a block.

#include "stream/kernel_shared.h"
#include "stream/scalar_kernel.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <emmintrin.h>

namespace tervanil::kernels::sse2 {

using Register = __m128i;
constexpr int registerBytes = sizeof(Register);
constexpr int registersPerBlock = blockSize / registerBytes;

inline Register load(const void* from) {
    return _mm_loadu_si128(static_cast<const Register*>(from));
}
inline Register splat(char c) {
    return _mm_set1_epi8(c);
}

/// The top bit of each byte, byte i's at bit i.
inline std::uint64_t tops(Register a) {
    return static_cast<unsigned>(_mm_movemask_epi8(a));
}

/// Up to four byte values to look for in many blocks, made ready once.
class AnyOf {
  public:
    AnyOf(const std::array<char, 4>& chars, size_t count) : m_count(count) {
        for (size_t k = 0; k < m_count; ++k)
            m_wanted[k] = splat(chars[k]);
    }

  private:
    friend class ByteBlock;
    Register m_wanted[4]{};
    size_t m_count;
};

/// 64 bytes of text; bit i of a mask stands for byte i.
class ByteBlock {
  public:
    static constexpr size_t size = blockSize;

    explicit ByteBlock(const char* bytes) {
        for (int part = 0; part < registersPerBlock; ++part)
            m_parts[part] = load(bytes + registerBytes * part);
    }

    /// The bytes equal to `c`.
    std::uint64_t mask(char c) const { return joined(equalTo(c)); }

    /// The bytes equal to any of the values of `any`: cheaper than a mask for each.
    std::uint64_t mask(const AnyOf& any) const {
        Parts found{};
        for (size_t k = 0; k < any.m_count; ++k)
            for (int part = 0; part < registersPerBlock; ++part)
                found[part] =
                    _mm_or_si128(found[part], _mm_cmpeq_epi8(m_parts[part], any.m_wanted[k]));
        return joined(found);
    }

    /// The bytes from `low` to `high`.
    std::uint64_t maskInRange(unsigned char low, unsigned char high) const {
        const Register lowest = splat(static_cast<char>(low));
        const Register highest = splat(static_cast<char>(high));
        Parts in;
        for (int part = 0; part < registersPerBlock; ++part)
            in[part] = _mm_cmpeq_epi8(_mm_max_epu8(_mm_min_epu8(m_parts[part], highest), lowest),
                                      m_parts[part]);
        return joined(in);
    }

    /// Whether any byte is `c`: cheaper than its mask, for bytes that are rare.
    bool has(char c) const { return anySet(equalTo(c)); }

    /// Whether the bytes that are `c` here are just those that are `d` in
    /// `other`: for a block read one byte further on, whether each `c` comes
    /// right after a `d`, and each `d` before a `c`.
    bool sameWhere(char c, const ByteBlock& other, char d) const {
        const Parts here = equalTo(c), there = other.equalTo(d);
        Parts differing;
        for (int part = 0; part < registersPerBlock; ++part)
            differing[part] = _mm_xor_si128(here[part], there[part]);
        return !anySet(differing);
    }

    /// Whether any byte is of 0x80 and above, as every lead byte is.
    bool anyHigh() const { return anySet(m_parts); }

    /// The bits below `count`: the first `count` bytes.
    static std::uint64_t first(size_t count) {
        return count >= size ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    }

    /// The number of bytes before the first set bit of `stops`: all when none is.
    static size_t before(std::uint64_t stops) {
        return stops == 0 ? size : static_cast<size_t>(std::countr_zero(stops));
    }

    /// Bit i set when an odd number of the bits 0..i of `bits` are.
    static std::uint64_t prefixXor(std::uint64_t bits) {
        bits ^= bits << 1;
        bits ^= bits << 2;
        bits ^= bits << 4;
        bits ^= bits << 8;
        bits ^= bits << 16;
        bits ^= bits << 32;
        return bits;
    }

  private:
    // The block in parts of a register each; a byte's top bit is its bit in a mask.
    struct Parts {
        Register part[registersPerBlock];
        Register& operator[](int i) { return part[i]; }
        const Register& operator[](int i) const { return part[i]; }
    };

    Parts equalTo(char c) const {
        const Register wanted = splat(c);
        Parts equal;
        for (int part = 0; part < registersPerBlock; ++part)
            equal[part] = _mm_cmpeq_epi8(m_parts[part], wanted);
        return equal;
    }

    static std::uint64_t joined(const Parts& parts) {
        std::uint64_t bits = 0;
        for (int part = 0; part < registersPerBlock; ++part)
            bits |= tops(parts[part]) << (registerBytes * part);
        return bits;
    }

    static bool anySet(const Parts& parts) {
        Register all = parts[0];
        for (int part = 1; part < registersPerBlock; ++part)
            all = _mm_or_si128(all, parts[part]);
        return tops(all) != 0;
    }

    Parts m_parts;
};

inline constexpr std::uint64_t lastByte = std::uint64_t{1} << (ByteBlock::size - 1);

/// The lead bytes of double-byte characters in a block that starts between
/// characters, given `leadRange`, its bytes that open a character unless they
/// are a trail byte themselves. Each lead byte takes the next byte along, so
/// in a run of such bytes every other one leads, from the run's first on.
inline std::uint64_t leadBytesOf(std::uint64_t leadRange) {
    constexpr std::uint64_t even = 0x5555555555555555;
    const std::uint64_t starts = leadRange & ~(leadRange << 1);
    // Adding its first bit to a run that starts at an even position clears
    // it; a run that starts at an odd one stays.
    const std::uint64_t afterEvenRuns = leadRange + (starts & even);
    const std::uint64_t evenRuns = leadRange & ~afterEvenRuns;
    const std::uint64_t oddRuns = leadRange & afterEvenRuns;
    return (evenRuns & even) | (oddRuns & ~even);
}

/// The lead bytes of the Shift-JIS characters in `block`, which starts between
/// characters.
inline std::uint64_t shiftJisLeadBytes(const ByteBlock& block) {
    // Every lead byte is a high byte: a block without any, told cheaply, has none.
    static_assert(std::ranges::all_of(shiftJisLeadRanges,
                                      [](ByteRange range) { return range.first >= 0x80; }));
    if (!block.anyHigh())
        return 0;
    std::uint64_t leadRange = 0;
    for (const ByteRange range : shiftJisLeadRanges)
        leadRange |= block.maskInRange(range.first, range.last);
    return leadBytesOf(leadRange);
}

/// Where the values are in a block of SGF text, as far as its brackets alone
/// tell: while they open and close values in turn and no value holds a "\",
/// whose escape the masks cannot follow. In Shift-JIS text, a trail byte is
/// none of these, and a lead byte last in the block, whose trail byte lies in
/// the next, ends the bytes read.
struct SgfBlock {
    ByteBlock bytes;
    /// The trail bytes of double-byte characters.
    std::uint64_t trail = 0;
    /// Bit i set when the text after byte i is inside a value; it holds for
    /// the first `readable` bytes.
    std::uint64_t inside = 0;
    size_t readable = 0;
    /// Whether the bytes read end before a byte the masks cannot settle,
    /// rather than before a lead byte last in the block, or at its end.
    bool stopped = false;

    /// The block of 64 bytes from `text` on, entered inside a value or not,
    /// between characters, in Shift-JIS text with `shiftJis`.
    SgfBlock(const char* text, bool inValue, bool shiftJis) : bytes(text) {
        const std::uint64_t leads = shiftJis ? shiftJisLeadBytes(bytes) : 0;
        trail = leads << 1;
        const std::uint64_t open = bytes.mask('[') & ~trail, close = bytes.mask(']') & ~trail;
        inside = ByteBlock::prefixXor(open | close) ^ (inValue ? ~std::uint64_t{0} : 0);
        // Each bracket flips the state: right where a "[" leaves the text
        // inside and a "]" outside. A "\" flips nothing, so the state after it
        // is the one it was read in.
        std::uint64_t stops = (open & ~inside) | (close & inside);
        if (bytes.has('\\'))
            stops |= bytes.mask('\\') & ~trail & inside;
        readable = ByteBlock::before(stops | (leads & lastByte));
        stopped = readable < ByteBlock::size && ((stops >> readable) & 1) != 0;
    }

    /// The bytes read that stand outside values, `c` among them: the state
    /// before such a byte is the one after it.
    std::uint64_t outside(char c) const {
        return bytes.mask(c) & ~trail & ~inside & ByteBlock::first(readable);
    }

    /// Whether the text after the first `count` bytes (of those read) is
    /// inside a value.
    bool insideAfter(size_t count, bool inValue) const {
        return count == 0 ? inValue : ((inside >> (count - 1)) & 1) != 0;
    }
};

/// As `scalar::findStop`.
inline size_t findStop(const StopBytes& stops, std::string_view text, size_t from) {
    constexpr size_t nearBytes = 8;
    const size_t size = text.size();
    // A byte close by is found byte by byte; a longer stretch is passed over
    // a block at a time.
    if (stopBefore(stops, text, from, std::min(size, from + nearBytes)))
        return from;
    const AnyOf listed(stops.listed, stops.count);
    while (from + ByteBlock::size <= size) {
        const ByteBlock block(text.data() + from);
        // Each lead byte takes the next along: a trail byte, even a listed
        // one, is passed over with its character.
        const std::uint64_t leads = stops.shiftJis ? shiftJisLeadBytes(block) : 0;
        if (const std::uint64_t found = block.mask(listed) & ~(leads << 1))
            return from + static_cast<size_t>(std::countr_zero(found));
        // A lead byte last in the block has its trail byte in the next.
        const size_t lastLead = leads >> (ByteBlock::size - 1);
        if (lastLead != 0 && from + ByteBlock::size == size)
            return size - 1;
        from += ByteBlock::size + lastLead;
    }
    stopBefore(stops, text, from, size);
    return from;
}

/// As `scalar::LoneBreakFinder`. Each block's lone breaks are kept for the
/// stops asked for next.
class LoneBreakFinder {
  public:
    LoneBreakFinder(std::string_view text, bool shiftJis)
        : m_text(text), m_shiftJis(shiftJis), m_tail(text, shiftJis) {}

    size_t next(size_t from) {
        if (from >= m_blockAt && from < m_blockAt + m_read) {
            if (const std::uint64_t later = m_lone & ~ByteBlock::first(from - m_blockAt))
                return m_blockAt + static_cast<size_t>(std::countr_zero(later));
            from = m_blockAt + m_read;
        }
        // The byte before `from` may be looked back at where the last block
        // read it and it is no trail byte.
        bool lookBack = m_read > 0 && from == m_blockAt + m_read && !m_trailLast;
        const char* data = m_text.data();
        while (from + ByteBlock::size <= m_text.size()) {
            const ByteBlock block(data + from);
            // Most blocks hold CR LF pairs only, each LF right after a CR.
            if (lookBack && data[from + ByteBlock::size - 1] != '\r' &&
                !(m_shiftJis && block.anyHigh()) &&
                block.sameWhere('\n', ByteBlock(data + from - 1), '\r')) {
                from += ByteBlock::size;
                continue;
            }
            // A trail byte is no line break, and the block ends before a lead
            // byte last in it, as before a CR there.
            const std::uint64_t leads = m_shiftJis ? shiftJisLeadBytes(block) : 0;
            const std::uint64_t cr = block.mask('\r') & ~(leads << 1);
            const std::uint64_t lf = block.mask('\n') & ~(leads << 1);
            m_blockAt = from;
            m_read = ByteBlock::before((leads | cr) & lastByte);
            m_lone = ((lf & ~(cr << 1)) | (cr & ~(lf >> 1))) & ByteBlock::first(m_read);
            m_trailLast = ((leads << 1) & lastByte) != 0;
            if (m_lone != 0)
                return from + static_cast<size_t>(std::countr_zero(m_lone));
            from += m_read;
            lookBack = !m_trailLast;
        }
        return m_tail.next(from);
    }

  private:
    std::string_view m_text;
    bool m_shiftJis;
    scalar::LoneBreakFinder m_tail; // for the bytes too few for a block
    // The last block read by masks: where it starts, the bytes it read, the
    // lone breaks among them, and whether its last byte is a trail byte.
    size_t m_blockAt = 0, m_read = 0;
    std::uint64_t m_lone = 0;
    bool m_trailLast = false;
};

/// As `scalar::readSgf`.
template <class LineFeed>
size_t readSgf(std::string_view text, size_t from, bool& inValue, bool shiftJis,
               LineFeed&& lineFeed) {
    const char* data = text.data();
    size_t at = from;
    while (at + ByteBlock::size <= text.size()) {
        const SgfBlock block(data + at, inValue, shiftJis);
        // A CR last in the block, whose LF it does not show, is read with the next.
        const bool crLast = data[at + ByteBlock::size - 1] == '\r' && (block.trail & lastByte) == 0;
        const size_t read = crLast ? std::min(block.readable, ByteBlock::size - 1) : block.readable;
        for (std::uint64_t lf = block.outside('\n') & ByteBlock::first(read); lf != 0;
             lf &= lf - 1) {
            const auto place = static_cast<size_t>(std::countr_zero(lf));
            lineFeed(at + place, place > 0 && data[at + place - 1] == '\r' &&
                                     ((block.trail >> (place - 1)) & 1) == 0);
        }
        inValue = block.insideAfter(read, inValue);
        at += read;
        // A stop among the bytes ends the reading; a CR or a lead byte held
        // back does not.
        if (block.stopped)
            return at;
    }
    return scalar::readSgf(text, at, inValue, shiftJis, lineFeed);
}

/// As `scalar::readTreeParentheses`.
template <class Parenthesis>
size_t readTreeParentheses(std::string_view text, size_t from, bool& inValue, bool shiftJis,
                           Parenthesis&& parenthesis) {
    const char* data = text.data();
    size_t at = from;
    while (at + ByteBlock::size <= text.size()) {
        const SgfBlock block(data + at, inValue, shiftJis);
        for (std::uint64_t found = block.outside('(') | block.outside(')'); found != 0;
             found &= found - 1) {
            const auto place = static_cast<size_t>(std::countr_zero(found));
            if (!parenthesis(at + place)) {
                inValue = false;
                return at + place + 1;
            }
        }
        inValue = block.insideAfter(block.readable, inValue);
        at += block.readable;
        if (block.stopped)
            return at;
    }
    return scalar::readTreeParentheses(text, at, inValue, shiftJis, parenthesis);
}

namespace detail {
// The lanes of six-byte moves in a row, ";B[pd]" after ";B[pd]", as many as a
// block holds: the range each byte must lie in, and the lanes past them,
// which may hold anything.
struct MoveLanes {
    alignas(16) std::array<unsigned char, ByteBlock::size> lowest{}, highest{};
};

constexpr MoveLanes moveLanes() {
    MoveLanes lanes;
    constexpr size_t inMoves = ByteBlock::size / sixByteMove.size() * sixByteMove.size();
    for (size_t lane = 0; lane < ByteBlock::size; ++lane) {
        const bool inMove = lane < inMoves;
        lanes.lowest[lane] = inMove ? sixByteMove[lane % sixByteMove.size()].first : 0;
        lanes.highest[lane] = inMove ? sixByteMove[lane % sixByteMove.size()].last : 0xFF;
    }
    return lanes;
}
} // namespace detail

/// As `scalar::sixByteMovesInARow`: each byte is checked against its range
/// all at once, rather than in one decision after another.
inline int sixByteMovesInARow(const char* bytes) {
    static constexpr detail::MoveLanes lanes = detail::moveLanes();
    std::uint64_t fitting = 0;
    for (int part = 0; part < registersPerBlock; ++part) {
        const size_t offset = registerBytes * static_cast<size_t>(part);
        const Register chunk = load(bytes + offset);
        const Register clamped = _mm_min_epu8(_mm_max_epu8(chunk, load(&lanes.lowest[offset])),
                                              load(&lanes.highest[offset]));
        fitting |= tops(_mm_cmpeq_epi8(clamped, chunk)) << offset;
    }
    return static_cast<int>(ByteBlock::before(~fitting) / sixByteMove.size());
}

} // namespace tervanil::kernels::sse2
