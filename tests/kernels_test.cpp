// The SSE2 block kernel held to the scalar one, the plain reading of each
// search, on the texts where blocks go wrong: every byte value at a block's
// ends and at the text's, lead bytes and CRs whose partner lies in the next
// block, and long random texts of the bytes the stages react to.

#include "stream/scalar_kernel.h"
#include "test_rounds.h"

#include <gtest/gtest.h>

#if defined(__SSE2__)
#include "stream/sse2_kernel.h"

#include <random>
#include <string>
#include <vector>

namespace tervanil::kernels {
namespace {

// Texts of a few kinds with every byte value put around the first two block
// ends and the text's end, alone or after a lead byte, a CR or both (the lead
// byte taking the CR along): sizes where the second block ends with the text
// and where a few bytes remain after it.
std::vector<std::string> edgeTexts() {
    const std::string backgrounds[] = {";B[aa]", "\r\n", "\x81\x40", "a\\]", "[\x95\\]\n"};
    const std::string_view before[] = {"", "\x81", "\r", "\x81\r"};
    std::vector<std::string> texts;
    for (const std::string& background : backgrounds) {
        for (size_t size : {128, 131}) {
            std::string text;
            while (text.size() < size)
                text += background;
            text.resize(size);
            for (size_t at :
                 {size_t{63}, size_t{64}, size_t{65}, size_t{127}, size_t{128}, size - 1}) {
                if (at >= size)
                    continue;
                for (std::string_view bytes : before) {
                    for (unsigned value = 0; value < 256; ++value) {
                        std::string edge = text;
                        edge.replace(at - bytes.size(), bytes.size(), bytes);
                        edge[at] = static_cast<char>(value);
                        texts.push_back(std::move(edge));
                    }
                }
            }
        }
    }
    return texts;
}

// Long texts of the bytes the stages react to, lead bytes and trail bytes
// that look like them among them.
std::vector<std::string> randomTexts() {
    static const std::string_view pieces[] = {
        ";B[aa]", ";W[bb]", "[",  "]",    "\\",     "\r\n", "\n",     "\r",
        ";",      "C[",     "ab", "\x81", "\x83\\", "\xE0", "\x95\r", "\x81]",
        "\xFC[",  "&<\"",   ">",  "\xA0", "(;",     ")",    "\x81(",  "\x95)"};
    std::mt19937 random(17);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<size_t> length(1, 300);
    std::vector<std::string> texts;
    for (int n = 0; n < testing_support::generatedRounds(1500); ++n) {
        std::string text;
        for (size_t count = length(random); text.size() < count;)
            text += pieces[pick(random)];
        texts.push_back(std::move(text));
    }
    return texts;
}

struct Text {
    std::string bytes;
    bool edge; // one of the edge texts, where the starts near a block's end matter
};

const std::vector<Text>& allTexts() {
    static const std::vector<Text> texts = [] {
        std::vector<Text> all;
        for (std::string& text : edgeTexts())
            all.push_back({std::move(text), true});
        for (std::string& text : randomTexts())
            all.push_back({std::move(text), false});
        return all;
    }();
    return texts;
}

// Where a search may start: at the text's start or a block's length before
// its edges, a few bytes either side (a search may read a few bytes by
// themselves before its blocks), or anywhere in a random text.
std::vector<size_t> startsIn(const std::string& text, bool edge) {
    std::vector<size_t> starts;
    for (size_t from = 0; from <= text.size(); ++from)
        if (!edge || from < 4 || (from >= 52 && from < 68))
            starts.push_back(from);
    return starts;
}

std::string shown(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        char hex[5];
        std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
        out += hex;
    }
    return out;
}

TEST(Kernels, FindTheSameStops) {
    const StopBytes sets[] = {{"]\\", CodePage::ShiftJis},
                              {"\r\n[;", CodePage::ShiftJis},
                              {"]\\", CodePage::SingleByte},
                              {"&\"<>", CodePage::SingleByte},
                              {"\r\n", CodePage::SingleByte}};
    for (const auto& [text, edge] : allTexts()) {
        for (const StopBytes& stops : sets)
            for (size_t from : startsIn(text, edge))
                ASSERT_EQ(sse2::findStop(stops, text, from), scalar::findStop(stops, text, from))
                    << "from " << from << " in " << shown(text);
    }
}

// The stops in the order the normaliser asks for them, from the chunk's start
// or after a trail byte there.
std::vector<size_t> loneBreaks(auto finder, const std::string& text, size_t from) {
    std::vector<size_t> stops;
    for (size_t at = finder.next(from); at < text.size(); at = finder.next(at + 1))
        stops.push_back(at);
    return stops;
}

TEST(Kernels, FindTheSameLoneBreaks) {
    for (const auto& [text, edge] : allTexts()) {
        for (bool shiftJis : {false, true})
            for (size_t from : {0, 1})
                ASSERT_EQ(loneBreaks(sse2::LoneBreakFinder(text, shiftJis), text, from),
                          loneBreaks(scalar::LoneBreakFinder(text, shiftJis), text, from))
                    << "shiftJis " << shiftJis << " from " << from << " in " << shown(text);
    }
}

struct SgfReading {
    std::vector<std::pair<size_t, bool>> lineFeeds; // each with whether a CR goes with it
    size_t stop = 0;
    bool inValue = false;
    bool operator==(const SgfReading&) const = default;
};

void PrintTo(const SgfReading& reading, std::ostream* out) {
    *out << "stop " << reading.stop << (reading.inValue ? " in a value" : " outside")
         << ", line feeds";
    for (const auto& [at, afterCr] : reading.lineFeeds)
        *out << ' ' << at << (afterCr ? "+CR" : "");
}

template <class Read>
SgfReading readWith(Read read, const std::string& text, size_t from, bool inValue, bool shiftJis) {
    SgfReading reading;
    reading.inValue = inValue;
    reading.stop = read(text, from, reading.inValue, shiftJis, [&](size_t at, bool afterCr) {
        reading.lineFeeds.emplace_back(at, afterCr);
    });
    return reading;
}

TEST(Kernels, ReadSgfAlike) {
    const auto bySse2 = [](auto&&... arguments) { return sse2::readSgf(arguments...); };
    const auto byScalar = [](auto&&... arguments) { return scalar::readSgf(arguments...); };
    for (const auto& [text, edge] : allTexts()) {
        for (size_t from : startsIn(text, edge))
            for (bool inValue : {false, true})
                for (bool shiftJis : {false, true})
                    ASSERT_EQ(readWith(bySse2, text, from, inValue, shiftJis),
                              readWith(byScalar, text, from, inValue, shiftJis))
                        << "from " << from << (inValue ? " in a value" : "")
                        << (shiftJis ? " in Shift-JIS" : "") << " in " << shown(text);
    }
}

struct ParenthesesReading {
    std::vector<size_t> found;
    size_t stop = 0;
    bool inValue = false;
    bool operator==(const ParenthesesReading&) const = default;
};

void PrintTo(const ParenthesesReading& reading, std::ostream* out) {
    *out << "stop " << reading.stop << (reading.inValue ? " in a value" : " outside")
         << ", parentheses";
    for (size_t at : reading.found)
        *out << ' ' << at;
}

// Reads on to the end, or stops at the first parenthesis with `stopAtFirst`.
template <class Read>
ParenthesesReading parenthesesWith(Read read, const std::string& text, size_t from, bool inValue,
                                   bool shiftJis, bool stopAtFirst) {
    ParenthesesReading reading;
    reading.inValue = inValue;
    reading.stop = read(text, from, reading.inValue, shiftJis, [&](size_t at) {
        reading.found.push_back(at);
        return !stopAtFirst;
    });
    return reading;
}

TEST(Kernels, ReadTreeParenthesesAlike) {
    const auto bySse2 = [](auto&&... arguments) { return sse2::readTreeParentheses(arguments...); };
    const auto byScalar = [](auto&&... arguments) {
        return scalar::readTreeParentheses(arguments...);
    };
    for (const auto& [text, edge] : allTexts()) {
        for (size_t from : startsIn(text, edge))
            for (bool inValue : {false, true})
                for (bool shiftJis : {false, true})
                    for (bool stopAtFirst : {false, true})
                        ASSERT_EQ(
                            parenthesesWith(bySse2, text, from, inValue, shiftJis, stopAtFirst),
                            parenthesesWith(byScalar, text, from, inValue, shiftJis, stopAtFirst))
                            << "from " << from << (inValue ? " in a value" : "")
                            << (shiftJis ? " in Shift-JIS" : "")
                            << (stopAtFirst ? ", stopping at the first" : "") << " in "
                            << shown(text);
    }
}

// Runs of moves broken at every byte of every lane by each byte value.
TEST(Kernels, CountTheSameMovesInARow) {
    std::string moves;
    for (int n = 0; n < 11; ++n)
        moves += n % 2 ? ";W[sa]" : ";B[az]";
    for (size_t lane = 0; lane < blockSize; ++lane) {
        for (unsigned value = 0; value < 256; ++value) {
            std::string text = moves;
            text[lane] = static_cast<char>(value);
            ASSERT_EQ(sse2::sixByteMovesInARow(text.data()),
                      scalar::sixByteMovesInARow(text.data()))
                << "byte " << value << " in lane " << lane;
        }
    }
    EXPECT_EQ(scalar::sixByteMovesInARow(moves.data()), 10);
    EXPECT_EQ(scalar::sixByteMovesInARow((";B[aa]C[]" + moves).data()), 1);
}

// Each byte of the lead range opens a character unless the byte before it
// did: the lead bytes found by masks are those found one byte after another.
TEST(Kernels, LeadBytesPairFromTheLeft) {
    std::mt19937_64 random(11);
    for (int round = 0; round < 2000; ++round) {
        // Runs of every length, long ones too, across the block.
        const std::uint64_t leadRange = (random() & random()) | (round % 2 ? random() : 0);
        std::uint64_t expected = 0;
        bool afterLead = false;
        for (int i = 0; i < 64; ++i) {
            const bool lead = ((leadRange >> i) & 1) != 0 && !afterLead;
            expected |= std::uint64_t{lead} << i;
            afterLead = lead;
        }
        ASSERT_EQ(sse2::leadBytesOf(leadRange), expected) << std::hex << leadRange;
    }
    EXPECT_EQ(sse2::leadBytesOf(~std::uint64_t{0}), 0x5555555555555555u);
    EXPECT_EQ(sse2::leadBytesOf(0b0110), 0b0010u);
}

} // namespace
} // namespace tervanil::kernels

#else

TEST(Kernels, OnlyTheScalarKernelIsBuilt) {
    GTEST_SKIP() << "no SSE2 here: the scalar kernel is the only one, tested through the stages";
}

#endif
