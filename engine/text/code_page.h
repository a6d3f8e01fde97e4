#pragma once
// Code pages matter only for where a double-byte character begins: under
// Shift-JIS a lead byte takes the byte after it along, so that byte is never
// read as a line break, a bracket or an escape.

#include "tervanil/code_page.h"

#include <optional>
#include <string_view>

namespace tervanil {

/// `c` with an ASCII capital made small; every other byte as it is.
constexpr char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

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

/// The code page named by a charset such as "Shift_JIS" or "UTF-8" (any case);
/// nothing for a name this system does not know.
std::optional<CodePage> codePageNamed(std::string_view charset);

} // namespace tervanil
