/*
 * Maps each of the five special bytes to its character reference, and escapes a text byte by byte
 * with the double-quote set or the set for either quote.
 */
#include "text/html_escape.h"

namespace tervanil {

std::string_view htmlReference(char special) {
    switch (special) {
    case '&':
        return "&amp;";
    case '"':
        return "&quot;";
    case '\'':
        return "&#39;";
    case '<':
        return "&lt;";
    default:
        // Every byte not listed lands here as well, so a caller must pass only one of the five.
        return "&gt;";
    }
}

std::string htmlEscapedForDoubleQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (doubleQuotedSpecials.find(c) != std::string_view::npos)
            out += htmlReference(c);
        else
            out += c;
    }
    return out;
}

void appendHtmlEscapedForAnyQuotes(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c == '\'' || doubleQuotedSpecials.find(c) != std::string_view::npos)
            out += htmlReference(c);
        else
            out += c;
    }
}

} // namespace tervanil
