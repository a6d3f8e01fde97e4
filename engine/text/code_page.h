#pragma once
// Code pages matter only for where a double-byte character begins: under
// Shift-JIS a lead byte takes the byte after it along, so that byte is never
// read as a line break, a bracket or an escape.

#include "tervanil/code_page.h"

namespace tervanil {

/// True when `byte` opens a double-byte character in `codePage`.
constexpr bool isLeadByte(CodePage codePage, unsigned char byte) {
    return codePage == CodePage::ShiftJis &&
           ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

} // namespace tervanil
