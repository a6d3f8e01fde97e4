#pragma once
// Texts carried from one character set into another, named as iconv names
// them. A byte sequence that is not valid in the source set, and a character
// the target set cannot hold, each become "?".

#include "tervanil/code_page.h"

#include <string>
#include <string_view>

namespace tervanil {

/// The iconv name of the system's character set: the codeset of LC_CTYPE as the
/// environment sets it, read once.
const std::string& systemCharset();

/// The character set the texts of a record are in: the one its CA names when
/// records are read in it, else the one of the code page it is read in, which
/// is the system's when the two agree (and UTF-8 for single bytes otherwise).
std::string recordCharset(std::string_view namedCharset, CodePage readIn);

struct Transcoded {
    std::string bytes;
    bool invalid = false;       // bytes not valid in the source set became "?"
    bool unconvertible = false; // characters the target set lacks became "?"
    bool replaced() const { return invalid || unconvertible; }
};

/// `text`, written in the character set `from`, as `to` writes it (iconv names,
/// empty for the system's). Where both are the same set, the valid bytes stay
/// exactly as they are. A set iconv does not know leaves the text unchanged.
Transcoded transcoded(std::string_view text, std::string_view from, std::string_view to);

} // namespace tervanil
