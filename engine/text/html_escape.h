#pragma once
// HTML escaping in the two sets this system writes. The page's own lines and
// the record in its PARAM value have always had & " < > escaped, all of them in
// double-quoted attribute values or element text; escaping "'" there as well
// would change the bytes of every page whose record holds one. The fallback
// block is markup of its own: it escapes "'" too, so that a text is safe
// wherever it goes, in element text or an attribute in either quote.

#include <string>
#include <string_view>

namespace tervanil {

/// The bytes that element text and double-quoted attribute values need escaped.
inline constexpr std::string_view doubleQuotedSpecials = "&\"<>";

/// The character reference of one of & " ' < >.
std::string_view htmlReference(char special);

/// `text` for element text or a double-quoted attribute value: & " < > as
/// character references, every other byte as it is.
std::string htmlEscapedForDoubleQuotes(std::string_view text);

/// Appends `text` for element text or an attribute value in either quote:
/// & " ' < > as character references, every other byte as it is (none of the
/// five is a trail byte of a double-byte character).
void appendHtmlEscapedForAnyQuotes(std::string& out, std::string_view text);

} // namespace tervanil
