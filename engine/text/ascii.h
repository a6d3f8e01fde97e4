#pragma once
// ASCII bytes by class. No blank is ever a byte of a double-byte character;
// a letter may be a trail byte, so the callers ask where a character begins.

#include <string>
#include <string_view>

namespace tervanil {

/// `c` with an ASCII capital made small; every other byte as it is.
constexpr char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

/// `c` with an ASCII small letter made capital; every other byte as it is.
constexpr char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

/// Whether `a` and `b` are the same but for the case of ASCII letters.
constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

/// `text` with its ASCII small letters made capital.
inline std::string upperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = asciiUpper(c);
    return out;
}

/// The blanks of SGF's structure: those that may stand between "(" and ";",
/// and around a CA value. Space, tab, CR and LF.
constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/// White space as C's isspace knows it: the blanks, VT and FF. The game card
/// shows each as a blank and trims it off its texts.
constexpr bool isWhiteSpace(char c) {
    return isBlank(c) || c == '\v' || c == '\f';
}

/// `text` without the bytes `is` holds for at either end.
template <class Predicate>
constexpr std::string_view trimmedOf(std::string_view text, Predicate is) {
    while (!text.empty() && is(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is(text.back()))
        text.remove_suffix(1);
    return text;
}

constexpr std::string_view trimmedBlanks(std::string_view text) {
    return trimmedOf(text, isBlank);
}

constexpr std::string_view trimmedWhiteSpace(std::string_view text) {
    return trimmedOf(text, isWhiteSpace);
}

} // namespace tervanil
