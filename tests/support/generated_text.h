#pragma once
// Generated records for the tests that hold the engine to the plain reference.

#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace testing_support {

// Texts drawn mostly from the bytes that steer the conversion: nodes, brackets,
// escapes, parentheses, line breaks of every kind, letters, Shift-JIS lead
// bytes, NUL, CA values of both code pages, the tags of the additions, markup,
// and now and then a run of six-byte moves.
inline std::string generatedText(std::mt19937& random) {
    static const std::string_view pieces[] = {
        ";",
        ";",
        ";",
        ";",
        "[",
        "]",
        "]",
        "\\",
        "(",
        ")",
        ")",
        "(;",
        "( \r\n;",
        "\r\n",
        "\n",
        "\r",
        "B",
        "W",
        "a",
        "ab",
        "abc",
        " ",
        "\t",
        "\x81",
        "\x83\x5C",
        "\x83]",
        "\x82\xA0",
        "\xE0",
        "\xFC",
        "\xE9",
        "C[",
        "CA[Shift_JIS]",
        "CA[SJIS]",
        "CA[ utf8 ]",
        "CA[UTF-8]",
        "CA[ISO-8859-1]",
        "CA[iso8859-15]",
        "CA[U\\TF-8]",
        "CA[",
        "GO[",
        "CL[",
        "QS[",
        "NE[",
        "AS[",
        "XGO[",
        ";B[aa]",
        ";W[bb]",
        ";B[cc];W[dd];B[ee];W[ff]",
        ";B[aa];W[bb];B[cc];W[dd];B[ee];W[ff];B[gg];W[hh];B[ii]",
        ";B[]",
        "&",
        "<",
        "\"",
        std::string_view("\0", 1)};
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 300);
    std::string text = random() % 3 == 0 ? "" : "(;GM[1]";
    for (int n = length(random); n > 0; --n)
        text += pieces[pick(random)];
    if (random() % 2 == 0)
        text += ")";
    return text;
}

} // namespace testing_support
