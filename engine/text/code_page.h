#pragma once
// Code pages matter only for where a double-byte character begins: under
// Shift-JIS a lead byte takes the byte after it along, so that byte is never
// read as a line break, a bracket or an escape.

#include "tervanil/code_page.h"

namespace tervanil {

/// The bytes from `first` to `last`.
struct ByteRange {
    unsigned char first, last;
};

/// The lead bytes of Shift-JIS: the byte-by-byte readers and the block kernels
/// both take them from here.
inline constexpr ByteRange shiftJisLeadRanges[] = {{0x81, 0x9F}, {0xE0, 0xFC}};

/// True when `byte` opens a double-byte character in `codePage`.
constexpr bool isLeadByte(CodePage codePage, unsigned char byte) {
    if (codePage != CodePage::ShiftJis)
        return false;
    for (const ByteRange range : shiftJisLeadRanges)
        if (byte >= range.first && byte <= range.last)
            return true;
    return false;
}

} // namespace tervanil
