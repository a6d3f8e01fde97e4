#pragma once
// Sets of byte values that a stage stops at, so that the bytes between them
// can be passed over in one tight loop and copied in runs.

#include "stream/byte_blocks.h"
#include "text/code_page.h"

#include <array>
#include <bit>
#include <cassert>
#include <string_view>

namespace tervanil {

/// Finds the next byte of a few listed ones in text of a code page. Double-
/// byte characters are passed over whole, so that a trail byte is never taken
/// for a listed one.
class ByteSet {
  public:
    /// The bytes of `bytes` (four at most), in text of `codePage`.
    ByteSet(std::string_view bytes, CodePage codePage) : m_listed(bytes) {
        assert(bytes.size() <= 4);
        for (char c : bytes)
            m_stop[static_cast<unsigned char>(c)] = true;
        for (unsigned value = 0; value < 256; ++value) {
            const bool lead = isLeadByte(codePage, static_cast<unsigned char>(value));
            m_lead[value] = lead;
            m_stop[value] = m_stop[value] || lead;
            m_hasLeadBytes = m_hasLeadBytes || lead;
        }
    }

    /// The position of the first listed byte at or after `from`, or of a lead
    /// byte whose trail byte lies past the end; or the size. `from` must stand
    /// between characters.
    size_t find(std::string_view text, size_t from) const {
        const size_t size = text.size();
        const char* data = text.data();
        // A byte close by is found byte by byte; a longer stretch is passed
        // over a block at a time.
        if (findByBytes(data, size, from, std::min(size, from + nearBytes)))
            return from;
        while (from + ByteBlock::size <= size) {
            const ByteBlock block(data + from);
            // Each lead byte takes the next along: a trail byte, even a listed
            // one, is passed over with its character.
            const std::uint64_t leads = m_hasLeadBytes ? shiftJisLeadBytes(block) : 0;
            if (const std::uint64_t listed = block.mask(m_listed) & ~(leads << 1))
                return from + static_cast<size_t>(std::countr_zero(listed));
            // A lead byte last in the block has its trail byte in the next.
            const size_t lastLead = leads >> (ByteBlock::size - 1);
            if (lastLead != 0 && from + ByteBlock::size == size)
                return size - 1;
            from += ByteBlock::size + lastLead;
        }
        findByBytes(data, size, from, size);
        return from;
    }

  private:
    static constexpr size_t nearBytes = 8;

    // Reads on from `at`, between characters, while it stands before `until`;
    // true, with `at` on it, at the first byte found. A character that starts
    // before `until` is passed over whole.
    bool findByBytes(const char* data, size_t size, size_t& at, size_t until) const {
        while (at < until) {
            const auto byte = static_cast<unsigned char>(data[at]);
            if (!m_stop[byte]) {
                ++at;
                continue;
            }
            if (!m_lead[byte] || at + 1 == size)
                return true;
            at += 2;
        }
        return false;
    }

    std::array<bool, 256> m_stop{}; // listed and lead bytes
    std::array<bool, 256> m_lead{};
    ByteBlock::AnyOf m_listed;
    bool m_hasLeadBytes = false;
};

} // namespace tervanil
