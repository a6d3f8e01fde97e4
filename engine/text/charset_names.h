#pragma once
// The names of character sets, the one place that reads them: which code page
// a name stands for, how iconv is given it, and the character set a record's
// texts are in. The system's own set and a record's set are declared in the
// public face (tervanil/charsets.h) and defined here.

#include "tervanil/charsets.h"
#include "tervanil/code_page.h"

#include <optional>
#include <string>
#include <string_view>

namespace tervanil {

/// The code page named by a charset such as "Shift_JIS" or "UTF-8" (any case);
/// nothing for a name this system does not know.
std::optional<CodePage> codePageNamed(std::string_view charset);

/// `charset` named the way this system hands it to iconv: every Shift-JIS name
/// as "CP932" (whose 0x5C is the backslash), every UTF-8 name as "UTF-8", every
/// ASCII name as "ASCII", other names in upper case; an empty name is the
/// system's.
std::string canonicalCharset(std::string_view charset);

/// Whether a CA value (trimmed) names UTF-8, in any case, with or without the
/// hyphen.
bool namesUtf8(std::string_view charset);

/// Whether a set, named as `canonicalCharset` names it, writes every byte below
/// 0x80 as that ASCII character and never as part of another.
bool extendsAscii(std::string_view canonical);

/// Whether a record naming `namedCharset` is read in a character set other than
/// the system's.
bool namesOtherThanSystemCharset(std::string_view namedCharset);

} // namespace tervanil
