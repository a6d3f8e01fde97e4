/*
 * Tests the record rework. A record's bytes are loaded into a TextBuffer in the options' code
 * page. ReworkRecord then inserts properties behind the root node's semicolon, drops the move
 * part's line breaks and starts a new line after every tenth node. rootAdditions, which builds the
 * inserted text from the options, is also tested alone. Each expected string is the whole buffer
 * after the rework, with a line break behind the record's closing parenthesis.
 */
#include "record/record_rework.h"
#include "record/root_additions.h"

#include "example_options.h"
#include "sgf_reference.h"

#include <gtest/gtest.h>

namespace tervanil {
namespace {

// Twelve moves, four to a line, so the rework's ten-node lines differ visibly from the record's
// own.
const std::string exampleRecord = "(;GM[1]FF[3]SZ[9]\r\n"
                                  "GN[Example]\r\n"
                                  ";B[ee];W[gc];B[cg];W[cc]\r\n"
                                  ";B[gg];W[eg];B[ge];W[ec]\r\n"
                                  ";B[dd];W[fd];B[ff];W[dg])\r\n";

// Loading first matters: it puts the bytes into the form the rework reads, and the buffer is
// changed in place.
std::string reworked(const std::string& record, const ConversionOptions& options = {}) {
    TextBuffer buffer;
    buffer.loadFromBytes(record, options.codePage);
    ReworkRecord(buffer, options);
    return buffer.text();
}

// `count` six-byte move nodes, alternating colours.
std::string moves(int count) {
    // Each node is six bytes, so substr(60) of moves(n) is everything after the tenth node.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += i % 2 == 0 ? ";B[aa]" : ";W[bb]";
    return text;
}

TEST(ReworkRecord, DefaultOptionsExample) {
    // Default options insert only GO[0], on a line of its own. The root node's line breaks stay,
    // while the twelve moves are joined and broken again after the tenth.
    EXPECT_EQ(reworked(exampleRecord),
              "(;\r\n"
              "GO[0]GM[1]FF[3]SZ[9]\r\n"
              "GN[Example]\r\n"
              ";B[ee];W[gc];B[cg];W[cc];B[gg];W[eg];B[ge];W[ec];B[dd];W[fd]\r\n"
              ";B[ff];W[dg])\r\n");
}

TEST(ReworkRecord, SecondAppletExample) {
    // The second applet's options insert several properties, each on its own line, ahead of the
    // record's own root properties.
    EXPECT_EQ(reworked(exampleRecord, testing_support::secondAppletExampleOptions()),
              "(;\r\nGO[3]\r\nCL[2]\r\nQS[1]\r\nNE[W]\r\nAS[4,1]\r\n"
              "C[Black to play]GM[1]FF[3]SZ[9]\r\n"
              "GN[Example]\r\n"
              ";B[ee];W[gc];B[cg];W[cc];B[gg];W[eg];B[ge];W[ec];B[dd];W[fd]\r\n"
              ";B[ff];W[dg])\r\n");
}

TEST(ReworkRecord, LeavesTextWithoutRootNodeUntouched) {
    // Each text lacks a root node followed by more of the record: no opening at all, an opening
    // with nothing behind it, a root node that closes the record, and blanks not followed by a
    // semicolon. The call returns false and changes nothing.
    for (std::string text : {"no record here", "(;", "prose (;GM[1]SZ[9])", "( GM[1];B[aa])"}) {
        TextBuffer buffer;
        buffer.loadFromBytes(text, CodePage::SingleByte);
        EXPECT_FALSE(ReworkRecord(buffer, {})) << text;
        EXPECT_EQ(buffer.text(), text);
    }
}

TEST(ReworkRecord, OpeningMayHaveBlanksBeforeItsSemicolon) {
    // The blanks and line break between the parenthesis and the semicolon are kept; the insertion
    // goes after the semicolon.
    EXPECT_EQ(reworked("( \r\n ;GM[1];B[aa])"), "( \r\n ;\r\nGO[0]GM[1];B[aa])\r\n");
}

TEST(ReworkRecord, TextBeforeTheRecordStays) {
    EXPECT_EQ(reworked("Game of 1 May\r\n(;GM[1];B[aa])"),
              "Game of 1 May\r\n(;\r\nGO[0]GM[1];B[aa])\r\n");
}

TEST(ReworkRecord, SemicolonInRootCommentDoesNotEndRootNode) {
    // The semicolon and line break inside the comment belong to the root node. The line break
    // after GM[1] still separates the root from the first move.
    EXPECT_EQ(reworked("(;C[first; second\r\nline]GM[1]\r\n;B[aa])"),
              "(;\r\nGO[0]C[first; second\r\nline]GM[1]\r\n;B[aa])\r\n");
}

TEST(ReworkRecord, TagsAreFoundOnlyOutsideValues) {
    // GO[1] and AS[2] inside the comment's value are not seen as present, so GO[0] is still
    // inserted.
    EXPECT_EQ(reworked("(;C[GO[1] or AS[2] in words];B[aa])", {}),
              "(;\r\nGO[0]C[GO[1] or AS[2] in words];B[aa])\r\n");
    // With GO in the root, nothing is inserted, not even the line break after the opening. The
    // record still ends with a line break.
    EXPECT_EQ(reworked("(;GO[2]C[x];B[aa])", {}), "(;GO[2]C[x];B[aa])\r\n");
}

TEST(ReworkRecord, PropertiesAlreadyPresentAreNotAddedAgain) {
    ConversionOptions options;
    options.applet = Applet::Quillamy;
    options.askstyle = true;
    options.nextWhite = true;
    options.startupNumber = "5";
    options.startupMessage = "hi";
    // GO, CL, QS, NE and AS are all present, so only the startup message is inserted, even though
    // the root already holds a comment.
    EXPECT_EQ(reworked("(;GO[1]CL[2]QS[1]NE[B]AS[0,1]C[own];B[aa])", options),
              "(;\r\nC[hi]GO[1]CL[2]QS[1]NE[B]AS[0,1]C[own];B[aa])\r\n");
}

TEST(ReworkRecord, LineBreaksInsideValuesStay) {
    // The line breaks around the comment and before the closing parenthesis go; the one inside the
    // comment's value stays.
    EXPECT_EQ(reworked("(;GM[1]\r\n;B[aa]C[line one\r\nline two]\r\n;W[bb]\r\n)"),
              "(;\r\nGO[0]GM[1]\r\n;B[aa]C[line one\r\nline two];W[bb])\r\n");
}

struct ReflowCase {
    const char* name;
    std::string moves;
    std::string reflowed;
};

class Reflow : public testing::TestWithParam<ReflowCase> {};

TEST_P(Reflow, BreaksAfterEveryTenthNode) {
    // Every case shares this header, so each case gives only the rest of the record after it.
    const std::string header = "(;\r\nGO[0]GM[1]";
    EXPECT_EQ(reworked("(;GM[1]" + GetParam().moves), header + GetParam().reflowed + "\r\n");
}

// The rule under test: a node counts wherever it starts, values included. The break falls at the
// first spot after the tenth node that is outside a value and behind no letter.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reflow,
    testing::Values(
        ReflowCase{"TenNodesStayOnOneLine", moves(10) + ")", moves(10) + ")"},
        ReflowCase{"EleventhNodeStartsALine", moves(11) + ")",
                   moves(10) + "\r\n" + moves(11).substr(60) + ")"},
        ReflowCase{"TwentyOneNodes", moves(21) + ")",
                   moves(10) + "\r\n" + moves(10) + "\r\n" + moves(21).substr(120) + ")"},
        ReflowCase{"LineBreaksOfTheMovePartGo", ";B[aa]\r\n;W[bb]\r\n)", ";B[aa];W[bb])"},
        // A short last node is counted: its break falls behind the ")".
        ReflowCase{"PassAsTenthNode", moves(9) + ";B[])", moves(9) + ";B[])\r\n"},
        // The earliest spot lies inside the comment: the break waits for its end.
        ReflowCase{"BreakNeverInsideValue", moves(9) + ";C[hello];B[aa])",
                   moves(9) + ";C[hello]\r\n;B[aa])"},
        // Nor between the letters of a property or before its value.
        ReflowCase{"BreakNeverAfterLetter", moves(9) + ";FOOBAR[x];B[aa])",
                   moves(9) + ";FOOBAR[x]\r\n;B[aa])"},
        ReflowCase{"SemicolonInValueIsNoNode", ";B[aa]C[a;b;c]" + moves(9) + ")",
                   ";B[aa]C[a;b;c]" + moves(9) + ")"},
        ReflowCase{"EscapedBracketKeepsValueOpen", ";C[x\\];y;z]" + moves(10) + ")",
                   ";C[x\\];y;z]" + moves(9) + "\r\n;W[bb])"},
        // A ")" inside a value does not end the scan.
        ReflowCase{"ParenInValueIsNoEnd", ";C[abc)]" + moves(10) + ")",
                   ";C[abc)]" + moves(9) + "\r\n;W[bb])"},
        // Only the first variation is laid out; the text behind it is joined.
        ReflowCase{"VariationsEndTheScan", moves(3) + "(" + moves(2) + ")\r\n(" + moves(12) + "))",
                   moves(3) + "(" + moves(2) + ")(" + moves(12) + "))"}),
    [](const auto& info) { return info.param.name; });

// Typed texts have "]" and "\" escaped with a backslash. The startup moves go into AS with the
// number 1 as its second part.
TEST(ReworkRecord, TypedValuesAreEscaped) {
    ConversionOptions options;
    options.startupMessage = "a]b\\c";
    options.startupMoves = "1]";
    EXPECT_EQ(reworked("(;GM[1];B[aa])", options),
              "(;\r\nGO[0]\r\nAS[1\\],1]\r\nC[a\\]b\\\\c]GM[1];B[aa])\r\n");
}

TEST(ReworkRecord, DoubleByteCharactersOfTypedValuesStayWhole) {
    ConversionOptions options;
    options.codePage = CodePage::ShiftJis;
    options.typedTextCharset = "Shift_JIS";
    options.startupMessage = "\x83\x5C]"; // a character whose second byte is "\"
    // With Shift-JIS named, 0x83 is a lead byte, so its second byte 0x5C stays unescaped; only the
    // trailing "]" gets a backslash.
    EXPECT_EQ(rootAdditions({}, options, "CP932"), "\r\nGO[0]\r\nC[\x83\x5C\\]]");
}

TEST(ReworkRecord, RecordNamingShiftJisIsReadInIt) {
    // The second byte of this character is "\": read byte by byte it would
    // escape the "]" and the comment would never end.
    const std::string record = "(;CA[Shift_JIS]C[\x83\x5C];B[aa]\r\n;W[bb])";
    // The default code page reads single bytes, yet CA[Shift_JIS] makes the record be read in
    // Shift-JIS. The comment therefore closes, and the line break between the nodes is dropped.
    EXPECT_EQ(reworked(record), "(;\r\nGO[0]CA[Shift_JIS]C[\x83\x5C];B[aa];W[bb])\r\n");
    ConversionOptions shiftJis;
    shiftJis.codePage = CodePage::ShiftJis;
    // Without CA, a Shift-JIS code page in the options gives the same reading.
    EXPECT_EQ(reworked("(;C[\x83\x5C];B[aa])", shiftJis), "(;\r\nGO[0]C[\x83\x5C];B[aa])\r\n");
}

struct AdditionsCase {
    const char* name;
    ConversionOptions options;
    std::string additions;
};

// Starts from the default options with the second applet chosen, then lets each case change the
// rest.
ConversionOptions quillamy(void (*change)(ConversionOptions&)) {
    ConversionOptions options;
    options.applet = Applet::Quillamy;
    change(options);
    return options;
}

class Additions : public testing::TestWithParam<AdditionsCase> {};

TEST_P(Additions, FollowTheOptions) {
    // Case names are fixed strings, so each case can be named by its test.
    EXPECT_EQ(rootAdditions({}, GetParam().options), GetParam().additions);
}

INSTANTIATE_TEST_SUITE_P(Cases, Additions,
                         testing::Values(AdditionsCase{"Defaults", {}, "\r\nGO[0]"},
                                         AdditionsCase{"NumberAndAdvance", quillamy([](auto& o) {
                                                           o.advancemoves = true;
                                                       }),
                                                       "\r\nGO[1]\r\nCL[1]"},
                                         AdditionsCase{"NoNumber",
                                                       quillamy([](auto& o) { o.number = false; }),
                                                       "\r\nGO[2]\r\nCL[1]"},
                                         AdditionsCase{"NotClickable", quillamy([](auto& o) {
                                                           o.clickable = false;
                                                           // With clickable off, askstyle and nextWhite add
                                                           // nothing either: only GO[0] remains.
                                                           o.askstyle = true;
                                                           o.nextWhite = true;
                                                       }),
                                                       "\r\nGO[0]"},
                                         AdditionsCase{"FirstAppletIgnoresInteraction",
                                                       [] {
                                                           ConversionOptions o;
                                                           o.askstyle = true;
                                                           o.nextWhite = true;
                                                           return o;
                                                       }(),
                                                       "\r\nGO[0]"},
                                         // The comparison is with the text as typed.
                                         AdditionsCase{"StartupNumberWithBlank",
                                                       [] {
                                                           ConversionOptions o;
                                                           // " 1" differs as text from the number the defaults
                                                           // leave unwritten, so AS is inserted, with the
                                                           // startup moves written as 0.
                                                           o.startupNumber = " 1";
                                                           return o;
                                                       }(),
                                                       "\r\nGO[0]\r\nAS[0, 1]"},
                                         AdditionsCase{"EmptyStartupMoves",
                                                       [] {
                                                           ConversionOptions o;
                                                           // Empty startup moves also count as a change: the AS
                                                           // value starts with its comma.
                                                           o.startupMoves = "";
                                                           return o;
                                                       }(),
                                                       "\r\nGO[0]\r\nAS[,1]"}),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace tervanil
