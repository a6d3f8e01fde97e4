#pragma once
// Reads text 64 bytes at a time, as masks of one bit a byte, for the stages
// whose usual text needs no byte looked at by itself. A stage reads a block by
// its masks as far as they settle every byte; from the first byte they cannot
// settle, its byte-by-byte reading takes over.

#include "text/code_page.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tervanil {

#if defined(__SSE2__)
/// The vector registers a block is read in: four of 16 bytes, or two of 32
/// where the engine is built for processors with AVX2. The types that hold
/// registers are laid out differently in the two builds: they stay inside the
/// engine, out of what the programs see of it.
namespace simd {
#if defined(__AVX2__)
using Register = __m256i;
inline Register load(const void* from) {
    return _mm256_loadu_si256(static_cast<const Register*>(from));
}
inline Register splat(char c) {
    return _mm256_set1_epi8(c);
}
inline Register equal(Register a, Register b) {
    return _mm256_cmpeq_epi8(a, b);
}
inline Register either(Register a, Register b) {
    return _mm256_or_si256(a, b);
}
inline Register differing(Register a, Register b) {
    return _mm256_xor_si256(a, b);
}
inline Register lower(Register a, Register b) {
    return _mm256_min_epu8(a, b);
}
inline Register higher(Register a, Register b) {
    return _mm256_max_epu8(a, b);
}
/// The top bit of each byte, byte i's at bit i.
inline std::uint64_t tops(Register a) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(a));
}
#else
using Register = __m128i;
inline Register load(const void* from) {
    return _mm_loadu_si128(static_cast<const Register*>(from));
}
inline Register splat(char c) {
    return _mm_set1_epi8(c);
}
inline Register equal(Register a, Register b) {
    return _mm_cmpeq_epi8(a, b);
}
inline Register either(Register a, Register b) {
    return _mm_or_si128(a, b);
}
inline Register differing(Register a, Register b) {
    return _mm_xor_si128(a, b);
}
inline Register lower(Register a, Register b) {
    return _mm_min_epu8(a, b);
}
inline Register higher(Register a, Register b) {
    return _mm_max_epu8(a, b);
}
/// The top bit of each byte, byte i's at bit i; the mask of 16 bytes has 16
/// bits, no need to cut it to them.
inline std::uint64_t tops(Register a) {
    return static_cast<unsigned>(_mm_movemask_epi8(a));
}
#endif
constexpr int width = sizeof(Register);
constexpr int count = 64 / width;
} // namespace simd
#endif

/// 64 bytes of text; bit i of a mask stands for byte i.
class ByteBlock {
  public:
    static constexpr size_t size = 64;

    explicit ByteBlock(const char* bytes) {
#if defined(__SSE2__)
        for (int part = 0; part < simd::count; ++part)
            m_parts[part] = simd::load(bytes + simd::width * part);
#else
        m_bytes = bytes;
#endif
    }

    /// The bytes equal to `c`.
    std::uint64_t mask(char c) const {
#if defined(__SSE2__)
        return joined(equalTo(c));
#else
        std::uint64_t bits = 0;
        for (size_t i = 0; i < size; ++i)
            bits |= std::uint64_t{m_bytes[i] == c} << i;
        return bits;
#endif
    }

    /// Up to four byte values to look for in many blocks, made ready once.
    class AnyOf {
      public:
        explicit AnyOf(std::string_view chars) : m_count(chars.size() < 4 ? chars.size() : 4) {
            for (size_t k = 0; k < m_count; ++k)
#if defined(__SSE2__)
                m_wanted[k] = simd::splat(chars[k]);
#else
                m_wanted[k] = chars[k];
#endif
        }

      private:
        friend class ByteBlock;
#if defined(__SSE2__)
        simd::Register m_wanted[4]{};
#else
        char m_wanted[4]{};
#endif
        size_t m_count;
    };

    /// The bytes equal to any of the values of `any`: cheaper than a mask for each.
    std::uint64_t mask(const AnyOf& any) const {
#if defined(__SSE2__)
        Parts found{};
        for (size_t k = 0; k < any.m_count; ++k)
            for (int part = 0; part < simd::count; ++part)
                found[part] =
                    simd::either(found[part], simd::equal(m_parts[part], any.m_wanted[k]));
        return joined(found);
#else
        std::uint64_t bits = 0;
        for (size_t k = 0; k < any.m_count; ++k)
            bits |= mask(any.m_wanted[k]);
        return bits;
#endif
    }

    /// The bytes from `low` to `high`.
    std::uint64_t maskInRange(unsigned char low, unsigned char high) const {
#if defined(__SSE2__)
        const simd::Register lowest = simd::splat(static_cast<char>(low));
        const simd::Register highest = simd::splat(static_cast<char>(high));
        Parts in;
        for (int part = 0; part < simd::count; ++part)
            in[part] = simd::equal(simd::higher(simd::lower(m_parts[part], highest), lowest),
                                   m_parts[part]);
        return joined(in);
#else
        std::uint64_t bits = 0;
        for (size_t i = 0; i < size; ++i) {
            const auto byte = static_cast<unsigned char>(m_bytes[i]);
            bits |= std::uint64_t{byte >= low && byte <= high} << i;
        }
        return bits;
#endif
    }

    /// Whether any byte is `c`: cheaper than its mask, for bytes that are rare.
    bool has(char c) const {
#if defined(__SSE2__)
        return anySet(equalTo(c));
#else
        return mask(c) != 0;
#endif
    }

    /// Whether the bytes that are `c` here are just those that are `d` in
    /// `other`: for a block read one byte further on, whether each `c` comes
    /// right after a `d`, and each `d` before a `c`.
    bool sameWhere(char c, const ByteBlock& other, char d) const {
#if defined(__SSE2__)
        const Parts here = equalTo(c), there = other.equalTo(d);
        Parts differing;
        for (int part = 0; part < simd::count; ++part)
            differing[part] = simd::differing(here[part], there[part]);
        return !anySet(differing);
#else
        return mask(c) == other.mask(d);
#endif
    }

    /// Whether any byte is of 0x80 and above, as every lead byte is.
    bool anyHigh() const {
#if defined(__SSE2__)
        return anySet(m_parts);
#else
        for (size_t i = 0; i < size; ++i)
            if (static_cast<unsigned char>(m_bytes[i]) >= 0x80)
                return true;
        return false;
#endif
    }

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
#if defined(__SSE2__)
    // The block in parts of a register each; a byte's top bit is its bit in a mask.
    struct Parts {
        simd::Register part[simd::count];
        simd::Register& operator[](int i) { return part[i]; }
        const simd::Register& operator[](int i) const { return part[i]; }
    };

    Parts equalTo(char c) const {
        const simd::Register wanted = simd::splat(c);
        Parts equal;
        for (int part = 0; part < simd::count; ++part)
            equal[part] = simd::equal(m_parts[part], wanted);
        return equal;
    }

    static std::uint64_t joined(const Parts& parts) {
        std::uint64_t bits = 0;
        for (int part = 0; part < simd::count; ++part)
            bits |= simd::tops(parts[part]) << (simd::width * part);
        return bits;
    }

    static bool anySet(const Parts& parts) {
        simd::Register all = parts[0];
        for (int part = 1; part < simd::count; ++part)
            all = simd::either(all, parts[part]);
        return simd::tops(all) != 0;
    }

    Parts m_parts;
#else
    const char* m_bytes;
#endif
};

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

namespace detail {
// The lead bytes of Shift-JIS, as the blocks look for them.
constexpr unsigned char shiftJisLeads[2][2] = {{0x81, 0x9F}, {0xE0, 0xFC}};

constexpr bool leadBytesAreTheRanges() {
    for (unsigned value = 0; value < 256; ++value) {
        bool inRanges = false;
        for (const auto& range : shiftJisLeads)
            inRanges = inRanges || (value >= range[0] && value <= range[1]);
        if (inRanges != isLeadByte(CodePage::ShiftJis, static_cast<unsigned char>(value)))
            return false;
    }
    return true;
}
} // namespace detail

/// The lead bytes of the Shift-JIS characters in `block`, which starts between
/// characters.
inline std::uint64_t shiftJisLeadBytes(const ByteBlock& block) {
    // The ranges are the lead bytes the code page knows, all of them high
    // bytes: a block without any, told cheaply, has none.
    static_assert(detail::leadBytesAreTheRanges() && detail::shiftJisLeads[0][0] >= 0x80);
    if (!block.anyHigh())
        return 0;
    return leadBytesOf(block.maskInRange(detail::shiftJisLeads[0][0], detail::shiftJisLeads[0][1]) |
                       block.maskInRange(detail::shiftJisLeads[1][0], detail::shiftJisLeads[1][1]));
}

/// Where the values are in a block of SGF text, as far as its brackets alone
/// tell: while they open and close values in turn and no value holds a "\",
/// whose escape the masks cannot follow. In Shift-JIS text, a trail byte is
/// none of these, and a lead byte last in the block, whose trail byte lies in
/// the next, ends the bytes read.
struct SgfBlock {
    static constexpr std::uint64_t lastByte = std::uint64_t{1} << (ByteBlock::size - 1);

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

} // namespace tervanil
