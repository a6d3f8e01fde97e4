// Each stage on its own, fed whole and one byte at a time: a rule that holds
// only when a chunk happens to end elsewhere is a fault.

#include "stream/byte_blocks.h"
#include "stream/byte_set.h"
#include "record/load_stages.h"
#include "record/move_stages.h"
#include "page/page.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace tervanil {
namespace {

using MakeStage = std::function<std::unique_ptr<ByteSink>(ByteSink& next)>;

// The stage's output for `input` fed whole and in chunks of one byte; both
// must agree.
std::string through(const MakeStage& make, std::string_view input) {
    StringSink whole, single;
    {
        const std::unique_ptr<ByteSink> stage = make(whole);
        stage->feed(input);
        stage->finish();
    }
    {
        const std::unique_ptr<ByteSink> stage = make(single);
        for (char c : input)
            stage->feed(std::string_view(&c, 1));
        stage->finish();
    }
    EXPECT_EQ(single.text(), whole.text()) << "fed byte by byte";
    return whole.text();
}

struct StageCase {
    const char* name;
    std::string input;
    std::string output;
};

void PrintTo(const StageCase& stageCase, std::ostream* out) {
    *out << stageCase.name;
}

const auto caseName = [](const auto& info) { return std::string(info.param.name); };

class Normaliser : public testing::TestWithParam<StageCase> {};
TEST_P(Normaliser, KeepsCrLfAndMakesLoneBreaksCrLf) {
    const auto make = [](ByteSink& next) {
        return std::make_unique<LineBreakNormaliser>(CodePage::ShiftJis, next);
    };
    EXPECT_EQ(through(make, GetParam().input), GetParam().output);
}
INSTANTIATE_TEST_SUITE_P(Cases, Normaliser,
                         testing::Values(StageCase{"CrLfStays", "a\r\nb", "a\r\nb"},
                                         StageCase{"LoneLf", "a\nb", "a\r\nb"},
                                         StageCase{"LoneCrAtEnd", "a\r", "a\r\n"},
                                         StageCase{"CrCrLf", "a\r\r\nb", "a\r\n\r\nb"},
                                         StageCase{"LfCr", "\n\r", "\r\n\r\n"},
                                         // The lead byte takes the LF along.
                                         StageCase{"LeadByteTakesLf", "\x81\nA\n", "\x81\nA\r\n"},
                                         StageCase{"LeadByteTakesCr", "\x81\r\n", "\x81\r\r\n"},
                                         StageCase{"LeadByteAtEnd", "A\x81", "A\x81"}),
                         caseName);

TEST(NulCut, EndsTheStreamAtTheFirstNul) {
    const auto make = [](ByteSink& next) { return std::make_unique<NulCut>(next); };
    EXPECT_EQ(through(make, std::string("ab\0cd\0e", 7)), "ab");
    EXPECT_EQ(through(make, "no nul"), "no nul");
    StringSink out;
    NulCut cut(out);
    cut.feed("ab");
    EXPECT_FALSE(cut.cut());
    cut.feed(std::string_view("c\0d", 3));
    EXPECT_TRUE(cut.cut());
}

class Dropper : public testing::TestWithParam<StageCase> {};
TEST_P(Dropper, DropsLineBreaksOutsideValuesOnly) {
    const auto make = [](ByteSink& next) {
        return std::make_unique<LineBreakDropper>(CodePage::ShiftJis, next);
    };
    EXPECT_EQ(through(make, GetParam().input), GetParam().output);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, Dropper,
    testing::Values(StageCase{"CrLfAndLoneLf", ";B[aa]\r\n;W[bb]\n)", ";B[aa];W[bb])"},
                    StageCase{"LoneCrStays", ";B[aa]\r;W[bb]", ";B[aa]\r;W[bb]"},
                    StageCase{"CrAtTheEndStays", ";B[aa]\r", ";B[aa]\r"},
                    StageCase{"InsideAValue", ";C[a\r\nb]\r\n", ";C[a\r\nb]"},
                    StageCase{"AfterAnEscapedBracket", ";C[a\\]\r\n]\r\n", ";C[a\\]\r\n]"},
                    // A trail byte LF belongs to its character.
                    StageCase{"TrailByte", ";\x81\n\r\n", ";\x81\n"}),
    caseName);

// Long texts of the bytes the stages react to, so that whole chunks are read
// 64 bytes at a time and a block ends on every kind of byte: the same output
// as one byte at a time, which is read by itself.
std::string reactiveText(std::mt19937& random) {
    static const std::string_view pieces[] = {";B[aa]", ";W[bb]", "[",      "]",   "\\",
                                              "\r\n",   "\n",     "\r",     ";",   "C[",
                                              "ab",     "\x81",   "\x83\\", "\xE0"};
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::string text;
    for (int n = 0; n < 400; ++n)
        text += pieces[pick(random)];
    return text;
}

// Each byte of the lead range opens a character unless the byte before it
// did: the lead bytes found by masks are those found one byte after another.
TEST(StageBlocks, LeadBytesPairFromTheLeft) {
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
        ASSERT_EQ(leadBytesOf(leadRange), expected) << std::hex << leadRange;
    }
    EXPECT_EQ(leadBytesOf(~std::uint64_t{0}), 0x5555555555555555u);
    EXPECT_EQ(leadBytesOf(0b0110), 0b0010u);
}

// A double-byte character whose trail byte is a listed one hides it, wherever
// the character stands against the blocks the search reads.
TEST(StageBlocks, StopSetsPassOverCharactersWhole) {
    const ByteSet valueStops("]\\", CodePage::ShiftJis);
    for (size_t at = 0; at < 140; ++at) {
        std::string text(200, 'a');
        text[at] = '\x95'; // a lead byte, its trail byte the "\" of 0x5C
        text[at + 1] = '\\';
        text[190] = ']';
        EXPECT_EQ(valueStops.find(text, 0), 190u) << "character at " << at;
        EXPECT_EQ(ByteSet("]\\", CodePage::SingleByte).find(text, 0), at + 1);
    }
    // A lead byte whose trail byte is not there yet is itself the stop, at the
    // end of a block or after it.
    for (size_t size : {64, 72, 73}) {
        std::string open(size, 'a');
        open.back() = '\x95';
        EXPECT_EQ(valueStops.find(open, 0), size - 1);
    }
}

// A character whose trail byte is a CR, before an LF: the CR belongs to the
// character, so the LF stands alone, wherever the character stands against
// the blocks the stages read.
TEST(StageBlocks, ATrailByteCrLeavesTheLfAlone) {
    const MakeStage normaliser = [](ByteSink& next) {
        return std::make_unique<LineBreakNormaliser>(CodePage::ShiftJis, next);
    };
    const MakeStage dropper = [](ByteSink& next) {
        return std::make_unique<LineBreakDropper>(CodePage::ShiftJis, next);
    };
    for (size_t at = 0; at < 140; ++at) {
        std::string text(200, ';');
        text.replace(at, 3, "\x81\r\n");
        std::string normalised = text, dropped = text;
        normalised.insert(at + 2, "\r"); // the lone LF made CR LF
        dropped.erase(at + 2, 1);        // the lone LF dropped
        EXPECT_EQ(through(normaliser, text), normalised) << "character at " << at;
        EXPECT_EQ(through(dropper, text), dropped) << "character at " << at;
        if (HasFailure())
            return;
    }
}

TEST(StageBlocks, ReadLikeSingleBytes) {
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        const std::string text = reactiveText(random);
        for (CodePage codePage : {CodePage::SingleByte, CodePage::ShiftJis}) {
            through(
                [codePage](ByteSink& next) {
                    return std::make_unique<LineBreakNormaliser>(codePage, next);
                },
                text);
            through(
                [codePage](ByteSink& next) {
                    return std::make_unique<LineBreakDropper>(codePage, next);
                },
                text);
            through([codePage](ByteSink& next) { return std::make_unique<Reflow>(codePage, next); },
                    text);
        }
        if (HasFailure())
            return;
    }
}

class ReflowStage : public testing::TestWithParam<StageCase> {};
TEST_P(ReflowStage, BreaksAfterEveryTenthNode) {
    const auto make = [](ByteSink& next) {
        return std::make_unique<Reflow>(CodePage::SingleByte, next);
    };
    EXPECT_EQ(through(make, GetParam().input), GetParam().output);
}
const std::string nine = ";B[aa];W[bb];B[cc];W[dd];B[ee];W[ff];B[gg];W[hh];B[ii]";
INSTANTIATE_TEST_SUITE_P(
    Cases, ReflowStage,
    testing::Values(
        StageCase{"TenthIsLast", nine + ";W[jj])", nine + ";W[jj])"},
        StageCase{"EleventhStartsALine", nine + ";W[jj];B[kk])", nine + ";W[jj]\r\n;B[kk])"},
        // The tenth's spot waits for the comment's end; the node behind it
        // has the break two bytes on, so its sixth byte is the ")" at +4.
        StageCase{"PendingBreakNearer", nine + ";C[xy];)", nine + ";C[xy]\r\n;)"},
        StageCase{"BreakAtTheEnd", nine + ";C[x]", nine + ";C[x]\r\n"},
        StageCase{"NoBreakInsideAnOpenValue", nine + ";C[open", nine + ";C[open"},
        // The tenth is the first ";" of three; the two behind it are not
        // examined, the second being the ";" of B[aa]. So W[jj] is only the
        // ninth node after the break, and B[kk] ends the scan.
        StageCase{"NotExaminedAfterABreak",
                  nine + ";;;B[aa];W[bb];B[cc];W[dd];B[ee];W[ff];B[gg];W[hh];B[ii];W[jj];B[kk])",
                  nine + ";;;B[aa]\r\n;W[bb];B[cc];W[dd];B[ee];W[ff];B[gg];W[hh];B[ii];W[jj];"
                         "B[kk])"}),
    caseName);

TEST(HtmlEscaperStage, EscapesTheFourBytesAcrossChunks) {
    const auto make = [](ByteSink& next) { return std::make_unique<HtmlEscaper>(next); };
    EXPECT_EQ(through(make, "a&b\"c<d>e"), "a&amp;b&quot;c&lt;d&gt;e");
}

// A chunk dense with bytes to escape grows to several times its size, beyond
// the room the stage makes at first.
TEST(HtmlEscaperStage, AChunkOfManyReferencesComesOutWhole) {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += i % 7 == 0 ? "move " : "\"&<>";
    const auto make = [](ByteSink& next) { return std::make_unique<HtmlEscaper>(next); };
    EXPECT_EQ(through(make, text), htmlEscaped(text));
    EXPECT_EQ(htmlEscaped("\"&<>"), "&quot;&amp;&lt;&gt;");
}

} // namespace
} // namespace tervanil
