// The engine's parts of a site: the file written only where its bytes change,
// the count of a collection's games and their cards, a problem's starting
// position, the page block of a site and of a collection, and the index.

#include "files/changed_file.h"
#include "page/diagram.h"
#include "sgf/game_trees.h"
#include "tervanil/run_index.h"

#include "game_reading.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tervanil {
namespace {

using testing_support::boardRows;
using testing_support::TempFolder;

struct FileIdentity {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const FileIdentity& o) const {
        return inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileIdentity identityOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return {status.st_ino, status.st_mtim};
}

// Writes `bytes` in chunks of `chunk` through the writer, commits it where
// it changed, and tells whether it did.
bool writeChanged(const std::string& path, const std::string& bytes, std::size_t chunk) {
    ChangedFileWriter file(path, path);
    for (std::size_t at = 0; at < bytes.size(); at += chunk)
        file.write(std::string_view(bytes).substr(at, chunk));
    std::optional<AtomicFileWriter> changed = file.finish();
    if (changed)
        changed->commit();
    return changed.has_value();
}

struct ChangeCase {
    const char* what;
    std::string before; // empty: no file there
    std::string after;
};

class ChangedFile : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedFile, IsWrittenOnlyWhereTheBytesDiffer) {
    const ChangeCase& c = GetParam();
    for (std::size_t chunk : {1, 3, 100000}) {
        TempFolder folder;
        const std::string path = folder.path("page.htm");
        if (!c.before.empty())
            folder.write("page.htm", c.before);
        const FileIdentity before = c.before.empty() ? FileIdentity{} : identityOf(path);
        const bool written = writeChanged(path, c.after, chunk);
        EXPECT_EQ(folder.read("page.htm"), c.after) << c.what;
        EXPECT_EQ(written, c.before != c.after) << c.what;
        if (!written) {
            EXPECT_TRUE(identityOf(path) == before) << c.what;
        }
        EXPECT_EQ(folder.names(), std::vector<std::string>{"page.htm"}) << "no temporary left";
    }
}

const std::string longText(200000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedFile,
    testing::Values(ChangeCase{"the same bytes", "abcdef", "abcdef"},
                    ChangeCase{"no file yet", "", "abcdef"},
                    ChangeCase{"first byte differs", "abcdef", "xbcdef"},
                    ChangeCase{"last byte differs", "abcdef", "abcdex"},
                    ChangeCase{"longer", "abc", "abcdef"}, ChangeCase{"shorter", "abcdef", "abc"},
                    ChangeCase{"emptied", "abc", ""},
                    ChangeCase{"long and the same", longText, longText},
                    ChangeCase{"long, differs past a compare chunk", longText,
                               longText.substr(0, 150000) + "y" + longText.substr(150001)}));

TEST(ChangedFile, ReplacesALinkInsteadOfWritingThroughIt) {
    TempFolder folder;
    folder.write("target", "abc");
    ASSERT_EQ(::symlink(folder.path("target").c_str(), folder.path("page.htm").c_str()), 0);
    EXPECT_TRUE(writeChanged(folder.path("page.htm"), "abc", 10));
    struct stat status {};
    ASSERT_EQ(::lstat(folder.path("page.htm").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(folder.read("target"), "abc");
}

struct TreesCase {
    const char* what;
    const char* record;
    CodePage codePage;
    std::size_t games;
    std::vector<std::string> laterBlacks; // PB of each game after the first
};

std::ostream& operator<<(std::ostream& out, const TreesCase& c) {
    return out << c.what;
}

class Collection : public testing::TestWithParam<TreesCase> {};

TEST_P(Collection, CountsItsGamesAndReadsTheirCards) {
    const TreesCase& c = GetParam();
    const std::string_view record = c.record;
    for (std::size_t chunk : {1, 2, 5, 1000}) {
        GameTrees trees(c.codePage, true);
        for (std::size_t at = 0; at < record.size(); at += chunk)
            trees.feed(record.substr(at, chunk));
        trees.finish();
        SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
        EXPECT_EQ(trees.count(), c.games);
        std::vector<std::string> blacks;
        for (const GameCard& card : trees.laterCards())
            blacks.push_back(card.black);
        EXPECT_EQ(blacks, c.laterBlacks);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, Collection,
    testing::Values(
        TreesCase{"one game", "(;PB[a];B[aa](;W[bb])(;W[cc]))", CodePage::SingleByte, 1, {}},
        TreesCase{"three games with blanks and variations between",
                  "(;PB[a];B[aa](;W[bb])(;W[cc]))\r\n( ;PB[b];B[aa])\n(;PB[c]C[x])",
                  CodePage::SingleByte,
                  3,
                  {"b", "c"}},
        TreesCase{"brackets in values and escapes do not count",
                  "(;PB[a(]C[)\\](;];B[aa])(;PB[b\\]]C[(;x)])",
                  CodePage::SingleByte,
                  2,
                  {"b]"}},
        TreesCase{"a parenthesis without a node is no game",
                  "(;PB[a])(x)(;PB[b])",
                  CodePage::SingleByte,
                  2,
                  {"b"}},
        TreesCase{"no game tree", "plain text", CodePage::SingleByte, 0, {}},
        TreesCase{
            "a game cut short counts", "(;PB[a])(;PB[b];B[aa]", CodePage::SingleByte, 2, {"b"}},
        // 0x94 0x5D is one Shift-JIS character whose second byte is "]".
        TreesCase{"a Shift-JIS trail byte is no bracket",
                  "(;PB[\x94]];B[aa])(;PB[\x94]])",
                  CodePage::ShiftJis,
                  2,
                  {"\x94]"}},
        // 0x94 0x28 and 0x94 0x29: "(" and ")" as trail bytes, outside values.
        TreesCase{"a Shift-JIS trail byte is no parenthesis",
                  "(;PB[a]\x94(;B[aa]\x94))(\x94(;PB[x])(;PB[\\\x94]])",
                  CodePage::ShiftJis,
                  2,
                  {"\x94]"}}));

TEST(Problem, ShowsTheStartNotTheSolution) {
    // Setup in the root and in a node before the first move; the solution's
    // moves and the setup after them are not shown.
    const std::string record = "(;SZ[3]QS[1]AB[aa];AW[cc];B[bb];W[ba]AB[ca])";
    for (std::size_t chunk : {1, 4, 0}) {
        const GameReader problem = testing_support::readInChunks(record, chunk);
        EXPECT_TRUE(problem.problem());
        EXPECT_EQ(boardRows(problem.board()), "X../.../..O");
        EXPECT_EQ(problem.lastMove().colour, Stone::Empty);
        EXPECT_EQ(problem.card().moves, 2u);
    }
    const std::string game = "(;SZ[3]QS[0]AB[aa];AW[cc];B[bb])";
    EXPECT_FALSE(testing_support::readInChunks(game).problem());
    EXPECT_EQ(boardRows(testing_support::readInChunks(game).board()), "X../.X./..O");
    // Asked for by the run's options.
    GameReader asked(CodePage::SingleByte, true);
    asked.feed(game);
    asked.finish();
    EXPECT_EQ(boardRows(asked.board()), "X../.../..O");
    std::string svg;
    appendDiagramSvg(svg, asked);
    EXPECT_NE(svg.find("starting position of the problem"), std::string::npos);
}

TEST(SiteBlock, CarriesHeadingLinksAndTheGamesOfACollection) {
    const GameReader reader =
        testing_support::readInChunks("(;SZ[9]PB[<b>A&B</b>]PW[W\"];B[aa])(;B[bb])");
    SiteLinks links{"../index.htm", "../x/a%20b.htm", "", "c%20d.sgf", "../tervanil-viewer.js"};
    const std::string block = fallbackBlock(reader, "c d.sgf", Fallback::Viewer, 2, &links);
    // A collection's heading names the file: the reader may choose any game.
    EXPECT_EQ(block.substr(0, block.find("<DIV")),
              "<H1 CLASS=\"tervanil-heading\">c d.sgf, 2 games</H1>\r\n"
              "<P CLASS=\"tervanil-nav\"><A HREF=\"../index.htm\" REL=\"index\">Index</A> | "
              "<A HREF=\"../x/a%20b.htm\" REL=\"prev\">Previous</A></P>\r\n");
    // One game's heading names its players, escaped.
    const std::string single = fallbackBlock(reader, "c d.sgf", Fallback::Viewer, 1, &links);
    EXPECT_EQ(single.substr(0, single.find("</H1>")),
              "<H1 CLASS=\"tervanil-heading\">&lt;b&gt;A&amp;B&lt;/b&gt; (B) vs W&quot; (W)");
    EXPECT_NE(block.find("This file holds 2 games"), std::string::npos);
    EXPECT_NE(block.find("<A HREF=\"c%20d.sgf\">c d.sgf</A>"), std::string::npos);
    EXPECT_NE(block.find("<SCRIPT SRC=\"../tervanil-viewer.js\">"), std::string::npos);
    // Outside a site the block is as it was: no heading, links as before.
    const std::string plain = fallbackBlock(reader, "c d.sgf", Fallback::Viewer);
    EXPECT_EQ(plain.find("tervanil-heading"), std::string::npos);
    EXPECT_EQ(plain.find("holds"), std::string::npos);
    EXPECT_NE(plain.find("<A HREF=\"../c%20d.sgf\">"), std::string::npos);
}

TEST(GameTitle, NamesThePlayersElseTheGameElseTheFile) {
    GameCard card;
    EXPECT_EQ(gameTitle(card, "f.sgf"), "f.sgf");
    card.gameName = "Lesson 3";
    EXPECT_EQ(gameTitle(card, "f.sgf"), "Lesson 3");
    card.white = "Sai";
    EXPECT_EQ(gameTitle(card, "f.sgf"), "? (B) vs Sai (W)");
}

TEST(SiteIndex, HasARowForEachGameLinkingToIt) {
    PageReport single;
    single.sourceName = "top.sgf";
    single.pageName = "top.htm";
    single.card = GameCard{};
    single.card->black = "<img src=x onerror=alert(1)>";
    single.card->moves = 12;
    PageReport collection;
    collection.sourceName = "a b/c.sgf";
    collection.pageName = "a b/c.htm";
    collection.games = 2;
    collection.card = GameCard{};
    collection.laterCards.push_back(GameCard{});
    collection.laterCards.back().white = "Later";
    const std::string page = siteIndexPage({single, collection});
    EXPECT_NE(page.find("<META name=\"viewport\""), std::string::npos);
    EXPECT_NE(page.find("<H1>"), std::string::npos);
    EXPECT_NE(page.find("3 games in 2 files"), std::string::npos);
    EXPECT_NE(page.find("<TR><TD></TD><TD><A HREF=\"top.htm\">top.sgf</A></TD>"
                        "<TD>&lt;img src=x onerror=alert(1)&gt;</TD>"),
              std::string::npos);
    EXPECT_NE(page.find("<TR><TD>a b</TD><TD><A HREF=\"a%20b/c.htm" + gameAddress(2) +
                        "\">c.sgf, game 2</A></TD><TD></TD><TD>Later</TD>"),
              std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(gameAddress(2), "#g2");
}

} // namespace
} // namespace tervanil
