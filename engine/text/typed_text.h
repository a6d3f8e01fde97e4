#pragma once
// Texts carried from one character set into another: the typed texts (startup
// message, moves and number) into the character set of each record, and the
// texts of records into UTF-8 for the run's index. A byte sequence that is not
// valid in the source set, and a character the target set cannot hold, each
// become "?": nothing is dropped, and no half character can take the byte
// after it (an SGF value's closing "]") along.

#include "tervanil/charsets.h"
#include "text/code_page.h"

#include <string>
#include <string_view>

namespace tervanil {

/// `charset` named the way this system hands it to iconv: every Shift-JIS name
/// as "CP932" (whose 0x5C is the backslash), every UTF-8 name as "UTF-8", other
/// names in upper case; an empty name is the system's.
std::string canonicalCharset(std::string_view charset);

/// Whether a record naming `namedCharset` is read in a character set other than
/// the system's.
bool namesOtherThanSystemCharset(std::string_view namedCharset);

} // namespace tervanil
