#pragma once
// Sets of byte values that a stage stops at, so that the bytes between them
// can be passed over in one tight loop and copied in runs.

#include "byte_blocks.h"
#include "code_page.h"

#include <array>
#include <bit>
#include <cassert>
#include <string_view>

namespace tervanil {

namespace detail {
constexpr bool leadBytesAreHigh() {
    for (unsigned value = 0; value < 0x80; ++value)
        if (isLeadByte(CodePage::ShiftJis, static_cast<unsigned char>(value)))
            return false;
    return true;
}
} // namespace detail

class ByteSet {
  public:
    /// The bytes of `bytes` (four at most), and the lead bytes of `codePage`.
    ByteSet(std::string_view bytes, CodePage codePage) : m_listed(bytes) {
        assert(bytes.size() <= 4);
        for (char c : bytes)
            m_member[static_cast<unsigned char>(c)] = true;
        for (unsigned value = 0; value < 256; ++value) {
            const bool lead = isLeadByte(codePage, static_cast<unsigned char>(value));
            m_member[value] = m_member[value] || lead;
            m_hasHighMembers = m_hasHighMembers || lead;
        }
    }

    // The blocks look for lead bytes among the bytes of 0x80 and above.
    static_assert(detail::leadBytesAreHigh());

    /// The position of the first member at or after `from`, or the size.
    size_t find(std::string_view text, size_t from) const {
        const size_t size = text.size();
        const char* data = text.data();
        // A member close by is found byte by byte; a longer stretch is passed
        // over a block at a time.
        for (const size_t near = std::min(size, from + nearBytes); from < near; ++from)
            if (isMember(data[from]))
                return from;
        for (; from + ByteBlock::size <= size; from += ByteBlock::size) {
            const ByteBlock block(data + from);
            // Every member is listed or of 0x80 and above, though not every
            // such byte is a member.
            std::uint64_t candidates = block.mask(m_listed);
            if (m_hasHighMembers)
                candidates |= block.high();
            for (; candidates != 0; candidates &= candidates - 1) {
                const size_t at = from + static_cast<size_t>(std::countr_zero(candidates));
                if (isMember(data[at]))
                    return at;
            }
        }
        while (from < size && !isMember(data[from]))
            ++from;
        return from;
    }

  private:
    static constexpr size_t nearBytes = 8;

    bool isMember(char c) const { return m_member[static_cast<unsigned char>(c)]; }

    std::array<bool, 256> m_member{};
    ByteBlock::AnyOf m_listed;
    bool m_hasHighMembers = false; // the lead bytes of a code page
};

} // namespace tervanil
