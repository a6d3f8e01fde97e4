// The character set of records that name none: found from their bytes, named
// in the page's head, and their texts shown in UTF-8 with U+FFFD for the rest.

#include "page/record_charset.h"
#include "text/charset_detect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace tervanil {
namespace {

// Joins the fixtures folder with its "charsets" subfolder, so each case names only the file.
std::string fixturePath(const std::string& name) {
    return std::string(TERVANIL_FIXTURES_DIR) + "/charsets/" + name;
}

TEST(FoundCharset, OfRecordsWithoutCa) {
    struct Case {
        std::string file, charset;
    };
    // An empty expected charset means no set could be told from the file's bytes.
    for (const Case& c : std::vector<Case>{{"gb2312.sgf", "GB18030"},
                                           {"euc-kr.sgf", "CP949"},
                                           {"shift-jis.sgf", "CP932"},
                                           {"undecodable.sgf", ""}}) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(foundCharsetOfFile(fixturePath(c.file)), c.charset);
    }
    // A path that does not exist also gives the empty name, the same answer as an undecodable
    // record, rather than failing.
    EXPECT_EQ(foundCharsetOfFile("/no/such/record.sgf"), "");
}

// Only the budget's bytes from the first non-ASCII one on are looked at.
TEST(FoundCharset, GuesserLooksAtABoundedPart) {
    CharsetGuesser guesser(1000);
    // A megabyte of plain ASCII leaves the guesser not full, because its 1000-byte budget only
    // starts counting at the first non-ASCII byte.
    guesser.feed(std::string(1 << 20, 'a'));
    EXPECT_FALSE(guesser.full());
    std::ifstream file(fixturePath("shift-jis.sgf"), std::ios::binary);
    const std::string sjis{std::istreambuf_iterator<char>(file), {}};
    ASSERT_GT(sjis.size(), 100u);
    // Full once 1000 bytes from the first non-ASCII one on have been fed.
    const size_t firstHigh = static_cast<size_t>(
        std::find_if(sjis.begin(), sjis.end(), [](char c) { return c < 0; }) - sjis.begin());
    size_t feeds = 0;
    // The cap of 100 feeds keeps the test from looping forever if the guesser never fills.
    while (!guesser.full() && feeds < 100) {
        guesser.feed(sjis);
        ++feeds;
    }
    // The expected count is (1000 + firstHigh) divided by the file size, rounded up; for example,
    // with a 400-byte file whose first high byte is at 50, that is (1000 + 50 + 399) / 400 = 3
    // feeds.
    EXPECT_EQ(feeds, (1000 + firstHigh + sjis.size() - 1) / sjis.size());
    EXPECT_EQ(guesser.guess(), "CP932");
}

TEST(FoundCharset, PageHeadNames) {
    struct Case {
        std::string charset, html;
    };
    // Sets the page head has no name for, and the empty name, map to the empty string.
    for (const Case& c : std::vector<Case>{{"CP932", "Shift_JIS"},
                                           {"GB18030", "GB18030"},
                                           {"CP949", "EUC-KR"},
                                           {"BIG5", "Big5"},
                                           {"UTF-8", "UTF-8"},
                                           {"ISO-8859-5", "ISO-8859-5"},
                                           {"WINDOWS-1251", "windows-1251"},
                                           {"MAC-CYRILLIC", "x-mac-cyrillic"},
                                           {"IBM852", ""},
                                           {"ISO-2022-JP", ""},
                                           {"", ""}})
        EXPECT_EQ(htmlCharsetName(c.charset), c.html) << c.charset;
}

TEST(ShownInUtf8, DecodesAndMarksWhatItCannot) {
    const std::string mark = "\xef\xbf\xbd";
    struct Case {
        std::string text, charset, shown;
    };
    // The cases show three things: a byte that cannot be decoded becomes the mark, a lead byte cut
    // off at the end is marked too, and an unknown set name is read as UTF-8.
    for (const Case& c : std::vector<Case>{
             {"caf\xe9", "ISO-8859-1", "caf\xc3\xa9"},
             {"\x8d\x95", "CP932", "\xe9\xbb\x92"},
             {"\xb0\xa1", "CP949", "\xea\xb0\x80"},
             {"\xc0\xee", "GB18030", "\xe6\x9d\x8e"},
             {"a\xff"
              "b",
              "UTF-8", "a" + mark + "b"},
             {"a\x8d", "CP932", "a" + mark},
             {"\xe9\xbb\x92\xff", "no such set", "\xe9\xbb\x92" + mark},
             {"", "GB18030", ""},
         })
        EXPECT_EQ(shownInUtf8(c.text, c.charset), c.shown) << c.charset;
}

TEST(TextCharset, FoundBeforeNamed) {
    PageReport report;
    report.namedCharset = "Shift_JIS";
    report.readIn = CodePage::ShiftJis;
    EXPECT_EQ(textCharset(report), "CP932");
    // Once nothing is named, the charset found from the bytes is used, and UTF-8 is used when that
    // is empty as well.
    report.namedCharset.clear();
    report.readIn = CodePage::SingleByte;
    report.foundCharset = "GB18030";
    EXPECT_EQ(textCharset(report), "GB18030");
    report.foundCharset = "";
    EXPECT_EQ(textCharset(report), "UTF-8");
}

} // namespace
} // namespace tervanil
