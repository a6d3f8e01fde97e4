// The diagram block: the SVG of the final position, the game card, the link,
// the head lines; and, over the corpus, hostile records and random bytes, that
// nothing of a record reaches the block unescaped.

#include "page/diagram.h"
#include "text/utf8.h"

#include "block_check.h"
#include "corpus.h"
#include "game_reading.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>

namespace tervanil {
namespace {

namespace fs = std::filesystem;
using testing_support::readInChunks;

// Helpers that return what the append functions add to an empty string.
std::string diagramSvg(const GameReader& reader) {
    std::string out;
    appendDiagramSvg(out, reader);
    return out;
}

std::string cardHtml(const GameCard& card) {
    std::string out;
    appendCardHtml(out, card);
    return out;
}

// Counts overlapping matches too, since each search resumes one past the last match.
std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + 1))
        ++count;
    return count;
}

// Points are 20 apart from (30, 14), so aa is at (30, 14), ee at (110, 94) and ib at (190, 34).
// The black stones share one filled group and the white stones one outlined group. The last move
// gets a smaller r=5 ring in white over its stone. The label names the move count and the move as
// E5, counting rows from the bottom of the 9 board.
TEST(Diagram, DrawsStonesGridAndLastMoveAtTheirPoints) {
    const std::string svg = diagramSvg(readInChunks("(;SZ[9]AB[aa]AW[ib];B[ee])"));
    EXPECT_TRUE(svg.starts_with("<svg class=\"tervanil-diagram\" viewBox=\"0 0 204 200\" "
                                "width=\"204\" height=\"200\" "))
        << svg;
    EXPECT_NE(svg.find(" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" "
                       "aria-label=\"Go board 9 by 9, after 1 move, last Black E5\">\r\n"),
              std::string::npos)
        << svg;
    // Points are 20 apart from (30, 14) at the top left.
    EXPECT_NE(svg.find("<g fill=\"#000\"><circle cx=\"30\" cy=\"14\" r=\"9.5\"/>"
                       "<circle cx=\"110\" cy=\"94\" r=\"9.5\"/></g>"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("<g fill=\"#fff\" stroke=\"#000\"><circle cx=\"190\" cy=\"34\" "
                       "r=\"9.5\"/></g>"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("<circle cx=\"110\" cy=\"94\" r=\"5\" fill=\"none\" stroke=\"#fff\""),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("d=\"M30 14H190M30 34H190"), std::string::npos) << svg;
    EXPECT_NE(svg.find("M190 14V174\"/>"), std::string::npos) << svg;
    EXPECT_TRUE(svg.ends_with("</g>\r\n</svg>\r\n"));
}

// Row numbers count up from the bottom: on a 19 board the top row, at y 18, is 19 and the bottom,
// at y 378, is 1. Columns skip I, so the ninth column, at x 190, is J and the nineteenth is T.
TEST(Diagram, LabelsRowsFromTheBottomAndColumnsWithoutI) {
    const std::string svg = diagramSvg(readInChunks("(;SZ[19])"));
    EXPECT_NE(svg.find("<text x=\"13\" y=\"18\">19</text>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<text x=\"13\" y=\"378\">1</text>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<text x=\"190\" y=\"394\">J</text>"), std::string::npos) << svg;
    EXPECT_EQ(svg.find(">I</text>"), std::string::npos);
    EXPECT_NE(svg.find(">T</text>"), std::string::npos);
}

TEST(Diagram, ColumnLabelsStayDistinctOnEveryWidth) {
    EXPECT_EQ(columnLabel(0, 19), "A");
    EXPECT_EQ(columnLabel(8, 19), "J");
    EXPECT_EQ(columnLabel(24, 25), "Z");
    EXPECT_EQ(columnLabel(24, 26), "Z");
    EXPECT_EQ(columnLabel(25, 26), "AA");
    EXPECT_EQ(columnLabel(49, 52), "AZ");
    EXPECT_EQ(columnLabel(51, 52), "BB");
    for (int width = 1; width <= GoBoard::maxSize; ++width) {
        std::set<std::string> labels;
        for (int x = 0; x < width; ++x)
            labels.insert(columnLabel(x, width));
        EXPECT_EQ(labels.size(), static_cast<std::size_t>(width)) << width;
    }
}

// Star points, the r=3 circles, appear only on square 19, 13 and 9 boards: nine, five and five. A
// 10 board, a 19 by 13 board and a 7 board get none. Index (9, 9) on a 19 board is at (210, 194),
// and index (2, 2) on a 9 board is at (70, 54).
TEST(Diagram, StarPointsOnlyOnTheUsualBoards) {
    const std::pair<const char*, std::size_t> cases[] = {{"19", 9}, {"13", 5},    {"9", 5},
                                                         {"10", 0}, {"19:13", 0}, {"7", 0}};
    for (const auto& [size, stars] : cases)
        EXPECT_EQ(
            occurrences(diagramSvg(readInChunks(std::string("(;SZ[") + size + "])")), "r=\"3\""),
            stars)
            << size;
    // The 19 board's centre and the 9 board's corners.
    EXPECT_NE(diagramSvg(readInChunks("(;SZ[19])")).find("cx=\"210\" cy=\"194\" r=\"3\""),
              std::string::npos);
    EXPECT_NE(diagramSvg(readInChunks("(;SZ[9])")).find("cx=\"70\" cy=\"54\" r=\"3\""),
              std::string::npos);
}

// The view is 20 units per column plus 24 wide and 20 per row plus 20 high: 19 columns give 404
// and 5 rows give 120. On the larger boards the displayed size is smaller than the view, for
// example 404 by 400 shown as 400 by 396. A 1 board is shown at its own 44 by 40.
TEST(Diagram, SizesItsViewToTheBoard) {
    const std::pair<const char*, const char*> cases[] = {
        {"(;SZ[19])", "viewBox=\"0 0 404 400\" width=\"400\" height=\"396\""},
        {"(;SZ[19:5])", "viewBox=\"0 0 404 120\" width=\"400\" height=\"118\""},
        {"(;SZ[52:3])", "viewBox=\"0 0 1064 80\" width=\"638\" height=\"47\""},
        {"(;SZ[1])", "viewBox=\"0 0 44 40\" width=\"44\" height=\"40\""}};
    for (const auto& [record, view] : cases)
        EXPECT_NE(diagramSvg(readInChunks(record)).find(view), std::string::npos) << record;
}

TEST(Diagram, MarksNoLastMoveAfterAPassOrASuicide) {
    // No r=5 ring after a pass, after a black stone at aa that has no liberty on a 3 board, or
    // with no moves at all. A pass is still named in the label.
    for (const char* record : {"(;SZ[9];B[aa];W[])", "(;SZ[3]AW[ba][ab];B[aa])", "(;SZ[3])"}) {
        const std::string svg = diagramSvg(readInChunks(record));
        EXPECT_EQ(svg.find("r=\"5\""), std::string::npos) << record;
    }
    EXPECT_NE(diagramSvg(readInChunks("(;SZ[9];B[aa];W[])")).find("last White pass"),
              std::string::npos);
}

// Every text is HTML-escaped, the apostrophe as &#39;. A rank goes in brackets after the name and
// still shows, in brackets, with no name. Each newline of the root comment becomes <BR> plus CR
// LF. Empty fields get no line, and the move count is printed as a number.
TEST(Card, EscapesEveryTextAndKeepsCommentLines) {
    GameCard card;
    card.event = "Cup <1> & \"2\"";
    card.black = "O'Neil";
    card.blackRank = "3d";
    card.whiteRank = "<9p>";
    card.result = "B+R";
    card.komi = "6.5";
    card.rootComment = "line <one>\nline two\n";
    card.moves = 211;
    EXPECT_EQ(cardHtml(card), "<DL CLASS=\"tervanil-card\">\r\n"
                              "<DT>Event</DT><DD>Cup &lt;1&gt; &amp; &quot;2&quot;</DD>\r\n"
                              "<DT>Black</DT><DD>O&#39;Neil (3d)</DD>\r\n"
                              "<DT>White</DT><DD>(&lt;9p&gt;)</DD>\r\n"
                              "<DT>Result</DT><DD>B+R</DD>\r\n"
                              "<DT>Komi</DT><DD>6.5</DD>\r\n"
                              "<DT>Moves</DT><DD>211</DD>\r\n"
                              "<DT>Comment</DT><DD>line &lt;one&gt;<BR>\r\nline two<BR>\r\n"
                              "</DD>\r\n"
                              "</DL>\r\n");
}

TEST(Block, HoldsDiagramCardAndLink) {
    const GameReader reader = readInChunks("(;SZ[3]PB[Kuwabara]DT[1951];B[bb])");
    // The block wraps the diagram and the card in a DIV and links to the source one folder up. The
    // space is percent-encoded in the link but plain in the link text. Viewer adds a script tag
    // after the same block, and None gives nothing.
    const std::string block = fallbackBlock(reader, "game 1.sgf", Fallback::Diagram);
    EXPECT_EQ(block, "<DIV CLASS=\"tervanil-fallback\">\r\n" + diagramSvg(reader) +
                         "<DL CLASS=\"tervanil-card\">\r\n"
                         "<DT>Black</DT><DD>Kuwabara</DD>\r\n"
                         "<DT>Date</DT><DD>1951</DD>\r\n"
                         "<DT>Moves</DT><DD>1</DD>\r\n"
                         "</DL>\r\n"
                         "<P CLASS=\"tervanil-source\"><A HREF=\"../game%201.sgf\">game 1.sgf</A>"
                         "</P>\r\n"
                         "</DIV>\r\n");
    EXPECT_EQ(fallbackBlock(reader, "game 1.sgf", Fallback::Viewer),
              block + "<SCRIPT SRC=\"tervanil-viewer.js\"></SCRIPT>\r\n");
    EXPECT_EQ(fallbackBlock(reader, "game 1.sgf", Fallback::None), "");
}

TEST(Block, NoticeInPlaceOfABoardItCannotDraw) {
    // A 60 board is past the 52-point limit, so a notice takes the diagram's place while the card
    // and the link stay.
    const GameReader reader = readInChunks("(;SZ[60]PW[Honinbo];B[aa])");
    EXPECT_EQ(fallbackBlock(reader, "big.sgf", Fallback::Diagram),
              "<DIV CLASS=\"tervanil-fallback\">\r\n"
              "<P CLASS=\"tervanil-notice\">No diagram: The board size is not one this diagram "
              "can draw (1 to 52 points a side).</P>\r\n"
              "<DL CLASS=\"tervanil-card\">\r\n"
              "<DT>White</DT><DD>Honinbo</DD>\r\n"
              "<DT>Moves</DT><DD>1</DD>\r\n"
              "</DL>\r\n"
              "<P CLASS=\"tervanil-source\"><A HREF=\"../big.sgf\">big.sgf</A></P>\r\n"
              "</DIV>\r\n");
}

// Only letters, digits and - _ . ~ pass through. Every other byte, each byte of a multi-byte
// character included, becomes % followed by two uppercase hex digits.
TEST(Link, PercentEncodesAllButUnreservedBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"game-1_a.b~c.sgf", "game-1_a.b~c.sgf"},
        {"a b&c?d#e%f.sgf", "a%20b%26c%3Fd%23e%25f.sgf"},
        {"\"<'>\".sgf", "%22%3C%27%3E%22.sgf"},
        {"\xE7\x9F\xB3.sgf", "%E7%9F%B3.sgf"},
        {"\x8A\xFB.sgf", "%8A%FB.sgf"}};
    for (const auto& [name, encoded] : cases)
        EXPECT_EQ(percentEncoded(name), encoded);
}

TEST(Utf8, ValidatesInAnyChunks) {
    const std::pair<std::string, bool> cases[] = {
        {"plain ASCII", true},
        {"\xE7\x9F\xB3 \xC3\xA9 \xF0\x9F\x98\x80", true},
        {"\xEF\xBB\xBF(;)", true},
        {"\xC3", false},             // left open at the end
        {"\xC0\x80", false},         // overlong
        {"\xE0\x80\xAF", false},     // overlong
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"\x93\xFA\x96\x7B", false}, // Shift-JIS
        {"a\xE7\x9F", false},        // cut inside a character
        {"\xE7\x9F\xB3\x9F", false}, // a continuation byte alone
        // Long ASCII runs are passed over in blocks: faults and characters
        // just past them, and a character across a block's end.
        {std::string(70, 'a') + "\xC0\x80", false},
        {std::string(64, 'a') + "\xE7\x9F", false},
        {std::string(31, 'a') + "\xE7\x9F\xB3" + std::string(70, 'b'), true},
        {std::string(33, 'a') + "\xE7\x9F\xB3" + std::string(30, 'b') + "\x9F", false},
    };
    // Each case is fed whole and then one byte at a time, and both must agree, since a reader may
    // hand over the bytes split anywhere.
    for (const auto& [bytes, valid] : cases) {
        Utf8Validator whole;
        whole.feed(bytes);
        EXPECT_EQ(whole.valid(), valid) << bytes;
        Utf8Validator byByte;
        for (char c : bytes)
            byByte.feed(std::string_view(&c, 1));
        EXPECT_EQ(byByte.valid(), valid) << bytes;
    }
}

// A character left open may still be closed; a byte that is no UTF-8 ends
// the question, so that a reader can stop there.
TEST(Utf8, BrokenOnlyByAByteThatIsNoUtf8) {
    // E7 9F lacks the last byte of a three-byte character, so the validator is not valid yet but
    // not broken, and B3 completes it. 0x93 can never start a character, so broken stays set
    // however many ASCII bytes follow.
    Utf8Validator open;
    open.feed("a\xE7\x9F");
    EXPECT_FALSE(open.valid());
    EXPECT_FALSE(open.broken());
    open.feed("\xB3");
    EXPECT_TRUE(open.valid());
    Utf8Validator broken;
    broken.feed("a\x93\xFA");
    broken.feed(std::string(100, 'a'));
    EXPECT_TRUE(broken.broken());
    EXPECT_FALSE(broken.valid());
}

// A Shift-JIS code page declares its own charset. Otherwise UTF-8 is declared when either flag is
// set, and with neither flag set only the viewport line is given. The viewport line always comes
// last.
TEST(Head, CharsetFromCodePageNameOrBytes) {
    const std::string viewport =
        "<META name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n";
    const std::string sjis = "<META charset=\"Shift_JIS\">\r\n";
    const std::string utf8 = "<META charset=\"UTF-8\">\r\n";
    EXPECT_EQ(fallbackHeadLines(CodePage::ShiftJis, false, false), sjis + viewport);
    EXPECT_EQ(fallbackHeadLines(CodePage::ShiftJis, false, true), sjis + viewport);
    EXPECT_EQ(fallbackHeadLines(CodePage::SingleByte, true, false), utf8 + viewport);
    EXPECT_EQ(fallbackHeadLines(CodePage::SingleByte, false, true), utf8 + viewport);
    EXPECT_EQ(fallbackHeadLines(CodePage::SingleByte, false, false), viewport);
}

// The block check of the tests' support, as a test assertion.
::testing::AssertionResult blockIsWellFormed(std::string_view block) {
    // blockFault gives an empty string when it finds no fault, and otherwise a description of the
    // fault.
    const std::string fault = testing_support::blockFault(block);
    if (fault.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << fault;
}

TEST(Block, TheCheckCatchesWhatItLooksFor) {
    // Each bad sample holds one fault the check must catch: a raw tag, a bare &, a bare quote, an
    // extra attribute, < inside an attribute, a lone LF and a bare >.
    for (std::string_view bad : {"<DIV>a<script></DIV>\r\n", "<P>a & b</P>\r\n", "<P>\"</P>\r\n",
                                 "<A HREF=\"x\" onclick=\"y\">\r\n", "<A HREF=\"a<b\">\r\n",
                                 "<P>a\nb</P>\r\n", "<P>a>b</P>\r\n"})
        EXPECT_FALSE(blockIsWellFormed(bad)) << bad;
    EXPECT_TRUE(blockIsWellFormed("<P CLASS=\"x\">a &amp; b<BR>\r\n</P>\r\n"));
}

// Records whose values carry markup, quotes, ampersands, escaped brackets, unclosed values, a
// non-record prefix, cut UTF-8 and Shift-JIS lead bytes. Any of them would put raw markup into the
// block if something went out unescaped.
const char* const hostileRecords[] = {
    "(;GN[<script>alert(1)</script>]EV[\"><img src=x onerror=alert(1)>]PB['&amp;]"
    "BR[</DD></DL>]PW[a\\]b<]WR[\r\n<\\\r\n>]RE[&#0;]DT[<!--]KM[\">]HA[']"
    "C[</DD><SCRIPT>x</SCRIPT>\r\n\"quoted\" & 'single'\\]>]SZ[9];B[ee])",
    "(;SZ[19\"><script>]PB[<b>])",
    "(;SZ[9]AB[<a>]PB[x])",
    "(;SZ[3];B[aa];W[<>])",
    "<HTML>(;C[<]PB[>]",
    "(;PB[\x83]<script>]C[\x95\\]\"<>])",
    "(;C[\xE7\x9F\xB3<\xE7\x9F])",
    "(;PB[\x81\r\nx]C[\x81\n\x81\r])", // line breaks as Shift-JIS trail bytes
};

// Reads the record in chunks of the given size under both code pages, and requires a well-formed
// block for both the diagram and the viewer fallback. The ASSERT stops at the first bad block.
void expectSafeBlocks(std::string_view record, std::string_view name, std::size_t chunk) {
    for (CodePage codePage : {CodePage::SingleByte, CodePage::ShiftJis}) {
        const GameReader reader = readInChunks(record, chunk, codePage);
        for (Fallback fallback : {Fallback::Diagram, Fallback::Viewer})
            ASSERT_TRUE(blockIsWellFormed(fallbackBlock(reader, name, fallback)))
                << "record: " << record << "\nname: " << name;
    }
}

TEST(Block, NothingOfAHostileRecordOrNameGoesOutUnescaped) {
    // Names with quotes, angle brackets, Shift-JIS bytes and line breaks are tried against every
    // record, reading one byte at a time.
    for (const char* record : hostileRecords)
        for (const char* name :
             {"game.sgf", "a\"b<c>&'d e.sgf", "\x82\xA0<>.sgf", "line\nbreak\r\n.sgf"})
            expectSafeBlocks(record, name, 1);
    // What the record says does show, escaped.
    const std::string block =
        fallbackBlock(readInChunks(hostileRecords[0]), "game.sgf", Fallback::Diagram);
    EXPECT_NE(block.find("<DD>&quot;&gt;&lt;img src=x onerror=alert(1)&gt;</DD>"),
              std::string::npos)
        << block;
    EXPECT_NE(block.find("<DD>&lt;/DD&gt;&lt;SCRIPT&gt;x&lt;/SCRIPT&gt;<BR>\r\n&quot;quoted&quot; "
                         "&amp; &#39;single&#39;]&gt;</DD>"),
              std::string::npos)
        << block;
}

TEST(Block, NothingOfRandomRecordsGoesOutUnescaped) {
    static constexpr std::string_view pieces[] = {
        "(;", "(",  ")",  ";", "[",  "]",  "\\",   "B",  "W",    "AB",   "AW",
        "AE", "SZ", "PB", "C", "GN", "aa", "ss",   "tt", "a",    ":",    "9",
        "19", "<",  ">",  "&", "\"", "'",  "\r\n", "\n", "\x81", "\x5D", "\xE7\x9F\xB3",
        " ",  "x"};
    // The fixed seed makes the 3000 records the same from run to run under the same standard
    // library. Each record starts with a 9 board and adds up to 80 pieces mixing syntax, markup
    // characters, line breaks and a Shift-JIS lead byte. The chunk size cycles from 1 to 5.
    std::mt19937 random(8);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<std::size_t> length(0, 80);
    for (int round = 0; round < 3000; ++round) {
        std::string record = "(;SZ[9]";
        for (std::size_t n = length(random); n > 0; --n)
            record += pieces[piece(random)];
        expectSafeBlocks(record, "r.sgf", 1 + round % 5);
    }
}

TEST(Block, EveryCorpusRecordGivesAWellFormedBlock) {
    SKIP_WITHOUT_CORPUS();
    const std::vector<fs::path> records = testing_support::corpusRecords();
    for (const fs::path& path : records)
        expectSafeBlocks(testing_support::fileContents(path), path.filename().string(), 0);
    // The size check runs after the records, so a short corpus is still checked before the count
    // fails.
    EXPECT_GT(records.size(), 400u) << "the shared corpus is incomplete: " << TERVANIL_CORPUS_DIR;
}

} // namespace
} // namespace tervanil
