// The plain reference of the conversion: its rules shown on small records, and
// the engine held to it, byte for byte (the load, the whole-buffer rework and
// the streamed page), over the shared corpus, the fuzz seeds and generated
// texts under many option sets, typed texts in several character sets among
// them.

#include "reference/plain_conversion.h"

#include "corpus.h"
#include "example_options.h"
#include "fuzz_input.h"
#include "generated_text.h"
#include "record/record_rework.h"
#include "record/text_buffer.h"
#include "sgf_reference.h"
#include "streamed_page.h"
#include "tervanil/charsets.h"
#include "test_rounds.h"
#include "text/charset_names.h"
#include "text/code_page.h"
#include "text/typed_text.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

namespace {

namespace fs = std::filesystem;
using tervanil::Applet;
using tervanil::CodePage;
using tervanil::ConversionOptions;

// ---------------------------------------------------------------------------
// The rules on small records

ConversionOptions inCodePage(CodePage codePage) {
    ConversionOptions options;
    options.codePage = codePage;
    return options;
}

std::string moves(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(";") + (i % 2 ? 'W' : 'B') + "[" + static_cast<char>('a' + i % 19) +
                static_cast<char>('a' + i / 19) + "]";
    return text;
}

struct ReworkCase {
    const char* rule;
    std::string record; // as loaded
    ConversionOptions options;
    std::optional<std::string> reworked;
};

class PlainRework : public testing::TestWithParam<ReworkCase> {};

TEST_P(PlainRework, FollowsTheRule) {
    const ReworkCase& c = GetParam();
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(plain::reworkedRecord(c.record, c.options), c.reworked);
}

ConversionOptions withMessage(std::string message) {
    ConversionOptions options;
    options.startupMessage = std::move(message);
    return options;
}

ConversionOptions startingAt(std::string moves, std::string number) {
    ConversionOptions options;
    options.startupMoves = std::move(moves);
    options.startupNumber = std::move(number);
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PlainRework,
    testing::Values(
        ReworkCase{"ten moves and the last stay on one line",
                   "(;GM[1]\r\n" + moves(10) + ")",
                   {},
                   "(;\r\nGO[0]GM[1]\r\n" + moves(10) + ")\r\n"},
        ReworkCase{"eleven moves: a break after the tenth",
                   "(;GM[1]" + moves(11) + ")",
                   {},
                   "(;\r\nGO[0]GM[1]" + moves(10) + "\r\n" + moves(11).substr(60) + ")\r\n"},
        ReworkCase{"line breaks between moves are dropped",
                   "(;GM[1]\r\n" + moves(4) + "\r\n" + moves(4) + ")",
                   {},
                   "(;\r\nGO[0]GM[1]\r\n" + moves(4) + moves(4) + ")\r\n"},
        ReworkCase{"a long tenth node breaks where its comment ends, not inside it",
                   "(;GM[1]" + moves(9) + ";C[a long comment]B[aa];W[bb])",
                   {},
                   "(;\r\nGO[0]GM[1]" + moves(9) + ";C[a long comment]\r\nB[aa];W[bb])\r\n"},
        ReworkCase{"a break parts no letters: it goes behind the next byte that is none",
                   "(;GM[1]" + moves(9) + ";ABCDEFGH;W[bb])",
                   {},
                   "(;\r\nGO[0]GM[1]" + moves(9) + ";ABCDEFGH;\r\nW[bb])\r\n"},
        ReworkCase{"a comment keeps its line breaks, those around it go",
                   "(;GM[1]\r\n;B[aa]C[one\r\ntwo]\r\n;W[bb])",
                   {},
                   "(;\r\nGO[0]GM[1]\r\n;B[aa]C[one\r\ntwo];W[bb])\r\n"},
        ReworkCase{"no root node: embedded as loaded", "GM[1];B[aa])", {}, std::nullopt},
        ReworkCase{"a root node alone: embedded as loaded", "(;GM[1]SZ[19])\r\n", {}, std::nullopt},
        ReworkCase{"blanks between the parenthesis and the root's semicolon",
                   "text (\r\n ;GM[1];B[aa])",
                   {},
                   "text (\r\n ;\r\nGO[0]GM[1];B[aa])\r\n"},
        ReworkCase{"properties present are not added again, found outside values only",
                   "(;GO[2]C[AS[]\r\n;B[aa])", startingAt("3", "1"),
                   "(;\r\nAS[3,1]GO[2]C[AS[]\r\n;B[aa])\r\n"},
        ReworkCase{"typed texts escaped as SGF values", "(;GM[1];B[aa])", withMessage("a]b\\"),
                   "(;\r\nGO[0]\r\nC[a\\]b\\\\]GM[1];B[aa])\r\n"},
        ReworkCase{"CA naming Shift-JIS: a lead byte takes the backslash, the value closes",
                   "(;CA[SJIS]C[\x95\\];B[aa])", inCodePage(CodePage::SingleByte),
                   "(;\r\nGO[0]CA[SJIS]C[\x95\\];B[aa])\r\n"},
        ReworkCase{"read as single bytes, the same backslash escapes the bracket",
                   "(;CA[UTF-8]C[\x95\\];B[aa])", inCodePage(CodePage::ShiftJis), std::nullopt},
        ReworkCase{"Shift-JIS: a line break after a lead byte is its second byte",
                   "(;GM[1];B[aa]\x83\n;W[bb])", inCodePage(CodePage::ShiftJis),
                   "(;\r\nGO[0]GM[1];B[aa]\x83\n;W[bb])\r\n"}),
    [](const testing::TestParamInfo<ReworkCase>& info) {
        return "Case" + std::to_string(info.index);
    });

TEST(PlainLoad, NormalisesLineBreaksAndCutsAtNul) {
    EXPECT_EQ(plain::loadedText("X\nY\r", CodePage::SingleByte), "X\r\nY\r\n");
    EXPECT_EQ(plain::loadedText("X\r\r\n", CodePage::SingleByte), "X\r\n\r\n");
    EXPECT_EQ(plain::loadedText(std::string_view("X\0Y\n", 4), CodePage::SingleByte), "X");
    EXPECT_EQ(plain::loadedText("\x83\n\x83\r\n", CodePage::ShiftJis), "\x83\n\x83\r\r\n");
    EXPECT_EQ(plain::loadedText("\x83\n", CodePage::SingleByte), "\x83\r\n");
}

TEST(PlainPage, TwelveLinesAroundTheEscapedRecord) {
    ConversionOptions options;
    options.width = "5\"<";
    const std::string page = plain::page("a&b.sgf", "(;GM[1]C[<b>];B[aa])", options);
    EXPECT_EQ(page, "<HTML>\r\n<HEAD>\r\n<TITLE>a&amp;b.sgf</TITLE>\r\n</HEAD>\r\n"
                    "<BODY BGCOLOR=\"#f8e0e0\">\r\n"
                    "<APPLET CODEBASE=\"Orbanel\" CODE=\"Orbanel.Orbanel.class\"WIDTH=5&quot;&lt; "
                    "HEIGHT=454>\r\n"
                    "<PARAM NAME=\"moves\" VALUE=\"\r\n"
                    "(;\r\nGO[0]GM[1]C[&lt;b&gt;];B[aa])\r\n\r\n"
                    "\">\r\n</APPLET>\r\n</BODY>\r\n</HTML>\r\n");
}

// One CA decides both the code page the record is read in and the character
// set of the typed texts: the one found in the options' code page, which chose
// the other. Read in Shift-JIS, the first CA of these roots is another one, or
// none, since a lead byte takes a backslash or a bracket along.
TEST(PlainCharset, TheCaThatChoseTheCodePageNamesTheTypedTextsSet) {
    ConversionOptions options;
    options.typedTextCharset = "UTF-8";
    options.startupMessage = "\xE3\x81\x82]"; // "あ]"
    // Single bytes find CA[SJIS] first, the backslash escaping the bracket;
    // Shift-JIS finds CA[UTF-8] first, the lead byte taking the backslash.
    EXPECT_EQ(plain::reworkedRecord("(;C[x\x83\\]CA[UTF-8]CA[SJIS];B[aa])", options),
              "(;\r\nGO[0]\r\nC[\x82\xA0\\]]C[x\x83\\]CA[UTF-8]CA[SJIS];B[aa])\r\n");

    // Shift-JIS finds CA[ISO-8859-1]; single bytes find it inside the comment.
    options.codePage = CodePage::ShiftJis;
    options.startupMessage = "\xC3\xA9]"; // "é]"
    EXPECT_EQ(plain::reworkedRecord("(;C[x\x83\\]CA[ISO-8859-1];B[aa])", options),
              "(;\r\nGO[0]\r\nC[\xE9\\]]C[x\x83\\]CA[ISO-8859-1];B[aa])\r\n");
}

TEST(PlainCharset, TypedTextsGoInTheRecordsSet) {
    ConversionOptions options;
    options.typedTextCharset = "UTF-8";
    options.startupMessage = "\xE3\x81\x82\xFF"; // "あ" and a byte that begins no character
    options.startupMoves = "\xE3\x81";           // a character cut off
    EXPECT_EQ(plain::reworkedRecord("(;CA[Shift_JIS];B[aa])", options),
              "(;\r\nGO[0]\r\nAS[?,1]\r\nC[\x82\xA0?]CA[Shift_JIS];B[aa])\r\n");
    EXPECT_EQ(plain::reworkedRecord("(;CA[ISO-8859-1];B[aa])", options),
              "(;\r\nGO[0]\r\nAS[?,1]\r\nC[??]CA[ISO-8859-1];B[aa])\r\n");
    // Within one set the typed bytes stay; a set iconv lacks leaves them too.
    EXPECT_EQ(plain::reworkedRecord("(;CA[utf8];B[aa])", options),
              "(;\r\nGO[0]\r\nAS[?,1]\r\nC[\xE3\x81\x82?]CA[utf8];B[aa])\r\n");
    options.typedTextCharset = "NO-SUCH-SET";
    EXPECT_EQ(plain::reworkedRecord("(;CA[UTF-8];B[aa])", options),
              "(;\r\nGO[0]\r\nAS[\xE3\x81,1]\r\nC[\xE3\x81\x82\xFF]CA[UTF-8];B[aa])\r\n");
}

// ---------------------------------------------------------------------------
// The engine held to the plain reference

std::string firstDifference(const std::string& plain, const std::string& engine) {
    size_t at = 0;
    while (at < plain.size() && at < engine.size() && plain[at] == engine[at])
        ++at;
    const size_t from = at > 30 ? at - 30 : 0;
    return "at byte " + std::to_string(at) +
           "\n  plain:  " + testing::PrintToString(plain.substr(from, 60)) +
           "\n  engine: " + testing::PrintToString(engine.substr(from, 60));
}

void expectSame(const std::string& plain, const std::string& engine, const char* what) {
    if (plain != engine)
        ADD_FAILURE() << what << " differs " << firstDifference(plain, engine);
}

void expectSame(const std::optional<std::string>& plain, const std::optional<std::string>& engine,
                const char* what) {
    if (plain.has_value() != engine.has_value())
        ADD_FAILURE() << what << ": plain " << (plain ? "reworks" : "leaves") << ", engine "
                      << (engine ? "reworks" : "leaves");
    else if (plain)
        expectSame(*plain, *engine, what);
}

struct Tally {
    size_t inputs = 0;
    size_t comparisons = 0;
    size_t reworked = 0;
};

// What one conversion makes of one source: the rework of the loaded text and of
// the bytes as they are, not loaded (lone CRs, NULs), and the page.
struct Results {
    std::optional<std::string> reworkedLoaded;
    std::optional<std::string> reworkedBytes;
    std::string page;
    bool operator==(const Results&) const = default;
};

Results plainResults(std::string_view sourceName, std::string_view bytes,
                     const ConversionOptions& options) {
    return {plain::reworkedRecord(plain::loadedText(bytes, options.codePage), options),
            plain::reworkedRecord(bytes, options), plain::page(sourceName, bytes, options)};
}

// The engine's: its record buffer's load and rework, its whole-buffer rework
// of the bytes, and its streamed page, in chunks of 64 KiB.
Results engineResults(std::string_view sourceName, std::string_view bytes,
                      const ConversionOptions& options) {
    tervanil::TextBuffer buffer;
    buffer.loadFromBytes(bytes, options.codePage);
    return {tervanil::detail::reworkedRecord(buffer.text(), options),
            tervanil::detail::reworkedRecord(bytes, options),
            testing_support::streamedPage(sourceName, bytes, options, 64 * 1024)};
}

void expectAgreement(std::string_view sourceName, std::string_view bytes,
                     const ConversionOptions& options, Tally& tally) {
    ++tally.comparisons;
    tervanil::TextBuffer loaded;
    loaded.loadFromBytes(bytes, options.codePage);
    expectSame(plain::loadedText(bytes, options.codePage), loaded.text(), "the loaded text");
    const Results plainOnes = plainResults(sourceName, bytes, options);
    const Results engineOnes = engineResults(sourceName, bytes, options);
    tally.reworked += plainOnes.reworkedLoaded.has_value();
    expectSame(plainOnes.reworkedLoaded, engineOnes.reworkedLoaded, "the reworked record");
    expectSame(plainOnes.reworkedBytes, engineOnes.reworkedBytes,
               "the rework of the bytes as they are");
    expectSame(plainOnes.page, engineOnes.page, "the page");
}

ConversionOptions quillamy() {
    ConversionOptions options = testing_support::secondAppletExampleOptions();
    options.freeclick = true;
    options.askstyle = false;
    options.nextWhite = true;
    options.number = true;
    options.advancemoves = true;
    return options;
}

// Both applets, both code pages, typed texts in several character sets full of
// escapes, brackets and lead bytes, startup moves and numbers, markup in the
// page's option texts.
std::vector<ConversionOptions> optionSets() {
    std::vector<ConversionOptions> sets;
    sets.push_back({});
    sets.push_back(testing_support::secondAppletExampleOptions());

    ConversionOptions shiftJis = inCodePage(CodePage::ShiftJis);
    shiftJis.startupMessage = "\x83\x5C]"; // a character whose second byte is "\"
    sets.push_back(shiftJis);

    ConversionOptions utf8 = quillamy();
    utf8.codePage = CodePage::ShiftJis;
    utf8.typedTextCharset = "UTF-8";
    utf8.startupMessage = "\xE3\x81\x82] \\ <&\"> \xE2\x82\xAC\xFF\xE3\x81";
    utf8.startupMoves = "12";
    utf8.startupNumber = "\xEF\xBC\x93"; // a full-width 3
    sets.push_back(utf8);

    ConversionOptions cp932 = inCodePage(CodePage::SingleByte);
    cp932.typedTextCharset = "Shift_JIS";
    cp932.startupMessage = "\x83\x5C]\\\x82";
    cp932.startupMoves = "]";
    cp932.startupNumber = "\\";
    cp932.number = false;
    sets.push_back(cp932);

    // Typed in the record's own set: the bytes stay as typed, though a round
    // trip would write these two characters with other codes (0xFA5C, 0x81E0).
    ConversionOptions ownSet = inCodePage(CodePage::ShiftJis);
    ownSet.typedTextCharset = "SJIS";
    ownSet.startupMessage = "\xED\x40\x87\x90\\]";
    sets.push_back(ownSet);

    ConversionOptions latin1 = quillamy();
    latin1.clickable = false;
    latin1.typedTextCharset = "ISO-8859-1";
    latin1.startupMessage = "caf\xE9 ]";
    latin1.startupNumber = "";
    sets.push_back(latin1);

    ConversionOptions unknownSet = inCodePage(CodePage::ShiftJis);
    unknownSet.applet = Applet::Quillamy;
    unknownSet.typedTextCharset = "NO-SUCH-SET";
    unknownSet.startupMessage = "\xFF]\x83";
    unknownSet.startupMoves = " 0";
    sets.push_back(unknownSet);

    ConversionOptions markup;
    markup.codebase = "a\"b";
    markup.appletClass = "<C>";
    markup.width = "&";
    markup.height = "\"";
    markup.backgroundColour = "<>&\"";
    markup.startupNumber = "01";
    sets.push_back(markup);
    return sets;
}

TEST(EngineAgainstPlainReference, Corpus) {
    SKIP_WITHOUT_CORPUS();
    Tally tally;
    for (const fs::path& path : testing_support::corpusRecords()) {
        SCOPED_TRACE(path.native());
        ++tally.inputs;
        const std::string bytes = testing_support::fileContents(path);
        for (const ConversionOptions& options : optionSets())
            expectAgreement(path.filename().native(), bytes, options, tally);
        if (HasFailure())
            return;
    }
    EXPECT_GT(tally.inputs, 400u);
    EXPECT_GT(tally.reworked, tally.comparisons * 9 / 10);
    std::printf("corpus: %zu records, %zu comparisons, %zu reworked\n", tally.inputs,
                tally.comparisons, tally.reworked);
}

TEST(EngineAgainstPlainReference, FuzzSeeds) {
    Tally tally;
    for (const auto& entry : fs::directory_iterator(TERVANIL_FUZZ_SEEDS_DIR)) {
        SCOPED_TRACE(entry.path().native());
        ++tally.inputs;
        const std::string data = testing_support::fileContents(entry.path());
        const testing_support::Input input = testing_support::decodeInput(data);
        expectAgreement(input.sourceName, input.record, input.options, tally);
        for (const ConversionOptions& options : optionSets())
            expectAgreement(input.sourceName, input.record, options, tally);
    }
    EXPECT_GT(tally.inputs, 5u);
    std::printf("seeds: %zu seeds, %zu comparisons, %zu reworked\n", tally.inputs,
                tally.comparisons, tally.reworked);
}

TEST(EngineAgainstPlainReference, GeneratedTexts) {
    std::mt19937 random(20261213);
    const std::vector<ConversionOptions> options = optionSets();
    Tally tally;
    for (int round = 0; round < testing_support::generatedRounds(40000); ++round) {
        const std::string text = testing_support::generatedText(random);
        ++tally.inputs;
        expectAgreement("g.sgf", text, options[round % options.size()], tally);
        if (HasFailure()) {
            // One text shows the fault; thousands more would bury it.
            ADD_FAILURE() << "option set " << round % options.size() << ", text "
                          << testing::PrintToString(text);
            return;
        }
    }
    EXPECT_GT(tally.reworked, tally.comparisons / 3);
    std::printf("generated: %zu texts, %zu reworked\n", tally.inputs, tally.reworked);
}

} // namespace
