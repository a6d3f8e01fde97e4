// The engine's parts of a site: the file written only where its bytes change,
// the count of a collection's games and their cards, a problem's starting
// position, the page block of a site and of a collection, the index, and the
// site's list with its memos of the pages.

#include "files/changed_file.h"
#include "page/diagram.h"
#include "sgf/game_trees.h"
#include "site/site_list.h"
#include "tervanil/run_index.h"

#include "game_reading.h"
#include "generated_text.h"
#include "temp_folder.h"
#include "test_rounds.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tervanil {
namespace {

using testing_support::boardRows;
using testing_support::TempFolder;

// Identifies a file by inode and modification time to the nanosecond; replacing the file usually
// gives a new inode and writing in place a new time, so equal identities show the file was left
// alone.
struct FileIdentity {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const FileIdentity& o) const {
        return inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

// stat follows links; on failure the expectation records it and the zeroed status still yields an
// identity.
FileIdentity identityOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return {status.st_ino, status.st_mtim};
}

// Writes `bytes` in chunks of `chunk` through the writer, commits it where
// it changed, and tells whether it did.
bool writeChanged(const std::string& path, const std::string& bytes, std::size_t chunk) {
    // Streams the bytes through the writer in pieces; finish yields an atomic writer only when the
    // bytes differ from the file's, and only then is it committed.
    ChangedFileWriter file(path, path);
    // substr clamps the last piece, so 7 bytes in chunks of 3 go as 3, 3 and 1; chunk must be
    // above zero or the loop never advances.
    for (std::size_t at = 0; at < bytes.size(); at += chunk)
        file.write(std::string_view(bytes).substr(at, chunk));
    std::optional<AtomicFileWriter> changed = file.finish();
    if (changed)
        changed->commit();
    return changed.has_value();
}

struct ChangeCase {
    const char* what;
    // An empty before creates no file, so no case starts from an existing empty file.
    std::string before; // empty: no file there
    std::string after;
};

class ChangedFile : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedFile, IsWrittenOnlyWhereTheBytesDiffer) {
    const ChangeCase& c = GetParam();
    // Chunks of 1 and 3 split each comparison across many writes; 100000 writes the short texts
    // whole and the 200000-byte ones in two pieces.
    for (std::size_t chunk : {1, 3, 100000}) {
        TempFolder folder;
        const std::string path = folder.path("page.htm");
        if (!c.before.empty())
            folder.write("page.htm", c.before);
        // With no file before, the zeroed identity is never compared, since a write is then
        // expected.
        const FileIdentity before = c.before.empty() ? FileIdentity{} : identityOf(path);
        const bool written = writeChanged(path, c.after, chunk);
        EXPECT_EQ(folder.read("page.htm"), c.after) << c.what;
        // Written exactly when the bytes differ: "the same bytes" and "long and the same" must
        // leave the file untouched.
        EXPECT_EQ(written, c.before != c.after) << c.what;
        if (!written) {
            EXPECT_TRUE(identityOf(path) == before) << c.what;
        }
        // The atomic writer's temporary must be gone whether or not it committed.
        EXPECT_EQ(folder.names(), std::vector<std::string>{"page.htm"}) << "no temporary left";
    }
}

// 200000 bytes, so two writes at chunk 100000; the differing byte at 150000 lands in the second.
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

// Though the link's target already holds the same bytes, the write reports a change, leaves a
// regular file in the link's place, and the target still holds abc.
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

// Lets gtest name a failing parameter by its label.
std::ostream& operator<<(std::ostream& out, const TreesCase& c) {
    return out << c.what;
}

class Collection : public testing::TestWithParam<TreesCase> {};

// Each case runs at chunk sizes 1, 2, 5 and 1000, so brackets, escapes and two-byte characters
// fall across feed boundaries; count includes the first game, laterCards does not.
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

// Worked case: in (;PB[a(]C[)\](;];B[aa]) the parentheses sit inside values and the escaped ]
// closes nothing, so the first tree ends at its last ), and the second game's PB reads b]; (x) has
// no node and is not counted.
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

// Defaulted equality lets one assertion compare the count and later players of a whole feed
// against a byte-by-byte one.
struct TreesRead {
    std::size_t games = 0;
    std::vector<std::string> laterBlacks;
    bool operator==(const TreesRead&) const = default;
};

// A chunk equal to the record's size feeds it in one call, 1 feeds it byte by byte; chunk must be
// above zero.
TreesRead readTrees(std::string_view record, CodePage codePage, std::size_t chunk) {
    GameTrees trees(codePage, true);
    for (std::size_t at = 0; at < record.size(); at += chunk)
        trees.feed(record.substr(at, chunk));
    trees.finish();
    TreesRead read{trees.count(), {}};
    for (const GameCard& card : trees.laterCards())
        read.laterBlacks.push_back(card.black);
    return read;
}

// Fed a byte at a time, no block fits and the counter reads byte by byte;
// fed whole, it reads blocks of 64 with the block kernel. Both count alike.
TEST(Collection, CountsAlikeByBlocksAndByBytes) {
    // A fixed seed makes every round's record the same on each run, so a failure can be rerun.
    std::mt19937 random(64);
    for (int round = 0; round < testing_support::generatedRounds(4000); ++round) {
        std::string record;
        // At least 300 bytes, so a whole feed holds at least four full blocks of 64 (256 bytes)
        // and a tail.
        while (record.size() < 300)
            record += testing_support::generatedText(random);
        for (CodePage codePage : {CodePage::SingleByte, CodePage::ShiftJis})
            ASSERT_EQ(readTrees(record, codePage, record.size()), readTrees(record, codePage, 1))
                << testing::PrintToString(record);
    }
    // A long collection, its trees across the blocks.
    std::string games;
    // Each game hides parentheses in a comment, an escaped ] and an escaped ) among its values,
    // and has two variations; only the 40 trees count, and the later cards run p1 to p39, 39 of
    // them.
    for (int game = 0; game < 40; ++game)
        games += "(;PB[p" + std::to_string(game) + "]C[a (comment\\] with ) in it];B[aa]" +
                 "(;W[bb];B[cc])(;W[dd]C[\\)])\r\n)";
    const TreesRead whole = readTrees(games, CodePage::SingleByte, games.size());
    EXPECT_EQ(whole.games, 40u);
    ASSERT_EQ(whole.laterBlacks.size(), 39u);
    EXPECT_EQ(whole.laterBlacks.back(), "p39");
    EXPECT_EQ(readTrees(games, CodePage::SingleByte, 1), whole);
}

TEST(Problem, ShowsTheStartNotTheSolution) {
    // Setup in the root and in a node before the first move; the solution's
    // moves and the setup after them are not shown.
    const std::string record = "(;SZ[3]QS[1]AB[aa];AW[cc];B[bb];W[ba]AB[ca])";
    // Each chunk size must give the same reading: the root AB[aa] and the AW[cc] before the first
    // move are shown, B[bb] and the later AB[ca] are not, yet both moves are counted.
    for (std::size_t chunk : {1, 4, 0}) {
        const GameReader problem = testing_support::readInChunks(record, chunk);
        EXPECT_TRUE(problem.problem());
        EXPECT_EQ(boardRows(problem.board()), "X../.../..O");
        EXPECT_EQ(problem.lastMove().colour, Stone::Empty);
        EXPECT_EQ(problem.card().moves, 2u);
    }
    // QS[0] marks no problem, so the board is the final one with B[bb] in the centre.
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
    // The third link is empty and the nav shows only two links; the record link c%20d.sgf and the
    // script path go into the block as given.
    SiteLinks links{"../index.htm", "../x/a%20b.htm", "", "c%20d.sgf", "../tervanil-viewer.js"};
    // With 2 games the heading names the file and the count, and the nav carries Index and
    // Previous with rel values index and prev.
    const std::string block = fallbackBlock(reader, "c d.sgf", Fallback::Viewer, 2, &links);
    // A collection's heading names the file: the reader may choose any game.
    EXPECT_EQ(block.substr(0, block.find("<DIV")),
              "<H1 CLASS=\"tervanil-heading\">c d.sgf, 2 games</H1>\r\n"
              "<P CLASS=\"tervanil-nav\"><A HREF=\"../index.htm\" REL=\"index\">Index</A> | "
              "<A HREF=\"../x/a%20b.htm\" REL=\"prev\">Previous</A></P>\r\n");
    // One game's heading names its players, escaped.
    const std::string single = fallbackBlock(reader, "c d.sgf", Fallback::Viewer, 1, &links);
    // For one game the heading is the players, each escaped and marked (B) or (W).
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

// Players come before the game name, which comes before the file name; with only white set, ?
// stands in for black.
TEST(GameTitle, NamesThePlayersElseTheGameElseTheFile) {
    GameCard card;
    EXPECT_EQ(gameTitle(card, "f.sgf"), "f.sgf");
    card.gameName = "Lesson 3";
    EXPECT_EQ(gameTitle(card, "f.sgf"), "Lesson 3");
    card.white = "Sai";
    EXPECT_EQ(gameTitle(card, "f.sgf"), "? (B) vs Sai (W)");
}

// A top-level file gets an empty folder cell; the collection in folder "a b" has its second game
// linked by the encoded page path plus gameAddress(2), #g2, and the heading counts 3 games in 2
// files.
TEST(SiteIndex, HasARowForEachGameLinkingToIt) {
    PageReport single;
    single.sourceName = "top.sgf";
    single.pageName = "top.htm";
    single.card = GameCard{};
    // Markup in a player's name must come out as text; the later check finds no raw <img anywhere
    // in the page.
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

using namespace std::string_literals;

// A source name with a colon, a semicolon and a high byte, a NUL inside neighbours, and a
// collection with a later card, so the encoding must carry separators and raw bytes through.
PageMemo sampleMemo() {
    PageMemo memo;
    memo.neighbours = "a.htm\0b/c.htm"s;
    memo.record = {1, 2, 3, 400, 500};
    memo.page = {1, 6, 7, 800, 900};
    memo.copy = {1, 10, 3, 800, 900};
    memo.report.sourceName = "b/odd:5;name\x81.sgf";
    memo.report.pageName = "b/odd:5;name\x81.htm";
    memo.report.namedCharset = "SJIS";
    memo.report.readInNamedCodePage = true;
    memo.report.readIn = CodePage::ShiftJis;
    memo.report.foundCharset = "";
    memo.report.card = GameCard{};
    memo.report.card->black = "\x93\x87:]";
    memo.report.card->moves = 211;
    memo.report.games = 2;
    memo.report.laterCards.push_back(GameCard{});
    memo.report.laterCards.back().gameName = "second";
    return memo;
}

// Card presence is asserted before dereferencing and laterCards[0] is read, so both reports need a
// card and at least one later card, as sampleMemo gives.
void expectSameReport(const PageReport& got, const PageReport& want) {
    EXPECT_EQ(got.sourceName, want.sourceName);
    EXPECT_EQ(got.pageName, want.pageName);
    EXPECT_EQ(got.embeddedAsLoaded, want.embeddedAsLoaded);
    EXPECT_EQ(got.cutAtNul, want.cutAtNul);
    EXPECT_EQ(got.namedCharset, want.namedCharset);
    EXPECT_EQ(got.readInNamedCodePage, want.readInNamedCodePage);
    EXPECT_EQ(got.readIn, want.readIn);
    EXPECT_EQ(got.foundCharset, want.foundCharset);
    ASSERT_EQ(got.card.has_value(), want.card.has_value());
    EXPECT_EQ(got.card->black, want.card->black);
    EXPECT_EQ(got.card->moves, want.card->moves);
    EXPECT_EQ(got.games, want.games);
    ASSERT_EQ(got.laterCards.size(), want.laterCards.size());
    EXPECT_EQ(got.laterCards[0].gameName, want.laterCards[0].gameName);
}

TEST(SiteList, ReadsBackWhatItWrote) {
    TempFolder folder;
    SiteList list;
    list.files = {"index.htm", "b/c.htm", "b/c.sgf"};
    // A value far past 32 bits must come back exact.
    list.started = 1234567890123456789;
    // The key holds a NUL and must come back whole, NUL included.
    list.pagesKey = "program 1\0options"s;
    list.memos["b/c.sgf"] = sampleMemo();
    // An empty memo must read back with no card.
    list.memos["a.sgf"] = PageMemo{};
    const std::string bytes = encodedSiteList(list);
    folder.write("list", bytes);
    const SiteList read = readSiteList(folder.path("list"));
    EXPECT_EQ(read.files, list.files);
    EXPECT_EQ(read.started, list.started);
    EXPECT_EQ(read.pagesKey, list.pagesKey);
    ASSERT_EQ(read.memos.size(), 2u);
    const PageMemo& memo = read.memos.at("b/c.sgf");
    EXPECT_EQ(memo.neighbours, sampleMemo().neighbours);
    EXPECT_EQ(memo.record, sampleMemo().record);
    EXPECT_EQ(memo.page, sampleMemo().page);
    EXPECT_EQ(memo.copy, sampleMemo().copy);
    expectSameReport(memo.report, sampleMemo().report);
    EXPECT_FALSE(read.memos.at("a.sgf").report.card.has_value());
    // The same list, the same bytes, whatever order the memos were made in.
    SiteList reordered = list;
    reordered.memos.clear();
    reordered.memos["a.sgf"] = PageMemo{};
    reordered.memos["b/c.sgf"] = sampleMemo();
    EXPECT_EQ(encodedSiteList(reordered), bytes);
}

TEST(SiteList, KeepsWhatItCanOfABrokenOrForeignList) {
    TempFolder folder;
    SiteList list;
    // The path climbing with .., the absolute one and the one with a . part are dropped on
    // reading, leaving a.htm and b/c.htm.
    list.files = {"a.htm", "../outside", "/etc/passwd", "b/./c.htm", "b/c.htm"};
    list.memos["a.sgf"] = sampleMemo();
    list.memos["b.sgf"] = sampleMemo();
    const std::string bytes = encodedSiteList(list);
    // Paths that would reach outside the site are left out.
    folder.write("list", bytes);
    EXPECT_EQ(readSiteList(folder.path("list")).files,
              (std::vector<std::string>{"a.htm", "b/c.htm"}));
    // A list cut short keeps its paths and the memos before the cut.
    folder.write("cut", bytes.substr(0, bytes.size() - 10));
    const SiteList cut = readSiteList(folder.path("cut"));
    EXPECT_EQ(cut.files.size(), 2u);
    EXPECT_EQ(cut.memos.size(), 1u);
    EXPECT_EQ(cut.memos.count("a.sgf"), 1u);
    // A list of the first version gives its paths; anything else, nothing.
    folder.write("first", "tervanil-site 1\na.htm\0b.htm\0"s);
    EXPECT_EQ(readSiteList(folder.path("first")).files,
              (std::vector<std::string>{"a.htm", "b.htm"}));
    folder.write("foreign", "a.htm\nb.htm\n");
    // A list without a known header gives no paths; a missing file gives none too, and the call
    // returns.
    EXPECT_TRUE(readSiteList(folder.path("foreign")).files.empty());
    EXPECT_TRUE(readSiteList(folder.path("missing")).files.empty());
}

TEST(SiteList, AMemoHoldsOnlyForWhatItWasMadeFrom) {
    const PageMemo memo = sampleMemo();
    const std::int64_t started = 1000; // the record's times, 400 and 500, are older
    const auto holds = [&](std::string_view neighbours, std::optional<FileStamp> record,
                           std::optional<FileStamp> page, std::optional<FileStamp> copy,
                           std::int64_t runStarted = 1000) {
        return memoHolds(memo, runStarted, neighbours, record, page, copy);
    };
    // With every input as recorded the memo holds; each check below changes one input: the
    // record's changed field, the neighbours, a missing record, the page stamp swapped for the
    // copy's, a missing copy, and finally the run start put at 500 instead of 1000.
    EXPECT_TRUE(holds(memo.neighbours, memo.record, memo.page, memo.copy));
    FileStamp changed = memo.record;
    changed.changed = 501; // rewritten, its time put back
    EXPECT_FALSE(holds(memo.neighbours, changed, memo.page, memo.copy));
    EXPECT_FALSE(holds("a.htm", memo.record, memo.page, memo.copy));
    EXPECT_FALSE(holds(memo.neighbours, std::nullopt, memo.page, memo.copy));
    EXPECT_FALSE(holds(memo.neighbours, memo.record, memo.copy, memo.copy));
    EXPECT_FALSE(holds(memo.neighbours, memo.record, memo.page, std::nullopt));
    // Changed within the tick in which the memo's run began: not trusted.
    EXPECT_FALSE(holds(memo.neighbours, memo.record, memo.page, memo.copy, started - 500));
}

// The second argument follows a link: true stamps its target, so link and file compare equal,
// false gives none; a folder or a missing path gives none either.
TEST(SiteList, StampsRegularFilesOnly) {
    TempFolder folder;
    folder.write("file", "12345");
    ASSERT_EQ(::symlink("file", folder.path("link").c_str()), 0);
    ASSERT_EQ(::mkdir(folder.path("folder").c_str(), 0755), 0);
    const std::optional<FileStamp> file = stampOf(folder.path("file"), false);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->size, 5u);
    EXPECT_EQ(stampOf(folder.path("link"), true), file);
    EXPECT_FALSE(stampOf(folder.path("link"), false).has_value());
    EXPECT_FALSE(stampOf(folder.path("folder"), true).has_value());
    EXPECT_FALSE(stampOf(folder.path("missing"), true).has_value());
}

} // namespace
} // namespace tervanil
