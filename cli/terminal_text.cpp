/*
 * Escapes control bytes so that text printed to a terminal shows them as hex.
 */
#include "terminal_text.h"

std::string shownOnTerminal(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above pass through, so UTF-8 stays readable.
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        shown += "\\x";
        // ESC (0x1B) becomes "\x1b".
        shown += hex[byte >> 4];
        shown += hex[byte & 0x0F];
    }
    return shown;
}
