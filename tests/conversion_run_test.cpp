/*
 * Tests for listing the records in a folder and converting each one into a page in an output
 * folder, using real temporary folders. Each test fills a TempFolder, lists sources with
 * ScanSources, then calls RunConversion (directly or through convert), and checks the pages
 * written, the exceptions thrown and what is left in the output folder. The expected results fix
 * the order of work. Sources are handled last first, and the first failure ends the run. Pages
 * committed before the failure stay, and no page from later in the run appears. Observers and
 * add-ons are checked by recording what the run hands them.
 */
#include "run/conversion_run.h"
#include "tervanil/exceptions.h"

#include "example_options.h"
#include "expect_throw.h"
#include "file_size_limit.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tervanil {
namespace {

using testing_support::TempFolder;

std::string fixture(const std::string& name) {
    // Binary mode keeps CR LF pairs exactly as stored, which the byte-for-byte page comparisons
    // depend on.
    std::ifstream file(std::string(TERVANIL_FIXTURES_DIR) + "/" + name, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// Converts every source ScanSources finds in the folder, with default options unless some are
// given.
void convert(const TempFolder& folder, const ConversionOptions& options = {}) {
    RunConversion(folder.root(), ScanSources(folder.root()), options);
}

// Only names ending in .sgf, in any letter case, with something before the extension are listed. A
// hidden name, a bare .sgf and a name without the dot are all left out. The expected order puts
// _x.Sgf ahead of the letters and A.sgf ahead of a.sgf, so names compare as if lowered, with ties
// broken by bytes.
TEST(ScanSources, ListsRegularSgfFilesInCaseInsensitiveNameOrder) {
    TempFolder folder;
    for (std::string name : {"b.SGF", "a.sgf", "A.sgf", "_x.Sgf", ".hidden.sgf", ".sgf",
                             "notes.txt", "sgf", "target.txt"})
        folder.write(name, "(;)");
    // A directory, a FIFO and symlinks are created under record names, because only regular files,
    // or links that resolve to one, may be listed.
    ASSERT_EQ(::mkdir(folder.path("dir.sgf").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(folder.path("fifo.sgf").c_str(), 0644), 0);
    // link.sgf points at an existing regular file and is expected in the list. broken.sgf dangles
    // and loop.sgf points at itself, so neither may appear.
    ASSERT_EQ(::symlink("target.txt", folder.path("link.sgf").c_str()), 0);
    ASSERT_EQ(::symlink("gone.txt", folder.path("broken.sgf").c_str()), 0);
    ASSERT_EQ(::symlink("loop.sgf", folder.path("loop.sgf").c_str()), 0);
    EXPECT_EQ(ScanSources(folder.root()),
              (std::vector<std::string>{"_x.Sgf", "A.sgf", "a.sgf", "b.SGF", "link.sgf"}));
}

TEST(ScanSources, MissingFolderListsNothing) {
    TempFolder folder;
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(ScanSources(folder.root() / "missing").empty());
}

TEST(RunConversion, DefaultPageComesOutToTheByte) {
    TempFolder folder;
    folder.write("game1.sgf", fixture("page/game1.sgf"));
    convert(folder);
    // The whole default page, written under TervanilOB, must match the stored fixture byte for
    // byte.
    EXPECT_EQ(folder.read("TervanilOB/game1.htm"), fixture("page/game1.orbanel.htm"));
}

TEST(RunConversion, SecondAppletPageComesOutToTheByte) {
    TempFolder folder;
    folder.write("game1.sgf", fixture("page/game1.sgf"));
    // The second applet's options send the page to TervanilQM instead, again compared byte for
    // byte.
    convert(folder, testing_support::secondAppletExampleOptions());
    EXPECT_EQ(folder.read("TervanilQM/game1.htm"), fixture("page/game1.quillamy.htm"));
}

TEST(RunConversion, UnreworkedTextIsEmbeddedAsLoaded) {
    TempFolder folder;
    folder.write("GAME.SGF", "not a record\n");
    // Text that is no record is not reworked but embedded as loaded. Its line break is written as
    // CR LF and the value is framed by CR LF on both sides. The page keeps the source's stem with
    // .htm in place of .SGF.
    convert(folder);
    const std::string page = folder.read("TervanilOB/GAME.htm");
    EXPECT_NE(page.find("<TITLE>GAME.SGF</TITLE>\r\n"), std::string::npos);
    EXPECT_NE(page.find("VALUE=\"\r\nnot a record\r\n\r\n\">\r\n"), std::string::npos);
}

// Every value placed in the page is HTML-escaped: the file name in the title, the background
// colour option after its # prefix, and the record text, where an existing &amp; is escaped once
// more. An empty width leaves WIDTH= with nothing after it.
TEST(RunConversion, PageValuesAreHtmlEscaped) {
    TempFolder folder;
    folder.write("a&\"b.sgf", "(;C[\"><script>alert(1)</script> &amp;];B[aa])");
    ConversionOptions options;
    options.backgroundColour = "\"><b";
    options.width = "";
    convert(folder, options);
    const std::string page = folder.read("TervanilOB/a&\"b.htm");
    EXPECT_NE(page.find("<TITLE>a&amp;&quot;b.sgf</TITLE>"), std::string::npos);
    EXPECT_NE(page.find("<BODY BGCOLOR=\"#&quot;&gt;&lt;b\">"), std::string::npos);
    EXPECT_NE(page.find("\"WIDTH= HEIGHT=454>"), std::string::npos);
    EXPECT_NE(page.find("C[&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt; &amp;amp;]"),
              std::string::npos);
    // No raw script tag may survive anywhere in the page.
    EXPECT_EQ(page.find("<script>"), std::string::npos);
}

TEST(RunConversion, LastSourceFirstAndFirstFailureEndsTheRun) {
    TempFolder folder;
    for (std::string name : {"a.sgf", "b.sgf", "c.sgf"})
        folder.write(name, "(;GM[1];B[aa])");
    // All three sources are listed while they exist, then b.sgf is removed so that opening it
    // fails. The run starts from the last source, so c.htm is written, b fails with an open error
    // naming it, and a.sgf is never converted.
    const std::vector<std::string> sources = ScanSources(folder.root());
    ::unlink(folder.path("b.sgf").c_str());
    EXPECT_THROW_MSG(RunConversion(folder.root(), sources, {}), EFOpenError,
                     "ﾌｧｲﾙ b.sgf は開けません");
    EXPECT_EQ(folder.names("TervanilOB"), std::vector<std::string>{"c.htm"});
}

// The failure is the folder's, with the mkdir's reason, not the first page's.
TEST(RunConversion, OutputFolderThatIsAFileFailsTheRun) {
    TempFolder folder;
    folder.write("a.sgf", "(;GM[1];B[aa])");
    // A plain file holds the output folder's name, so creating the folder fails with EEXIST.
    folder.write("TervanilOB", "a file");
    try {
        convert(folder);
        ADD_FAILURE() << "no failure";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.message(), "ﾌｧｲﾙ ./TervanilOB を作成できません");
        EXPECT_EQ(e.fileName(), "./TervanilOB");
        EXPECT_EQ(e.error(), EEXIST);
    }
    // The file that stood in the way must be left untouched.
    EXPECT_EQ(folder.read("TervanilOB"), "a file");
}

TEST(RunConversion, ExistingPagesAreReplacedAndNothingElseIsLeft) {
    TempFolder folder;
    folder.write("a.sgf", "(;GM[1];B[aa])");
    ASSERT_EQ(::mkdir(folder.path("TervanilOB").c_str(), 0755), 0);
    // The old page is far larger than the new one. Its replacement must start with the new header,
    // not leftover x's, and an unrelated file in the output folder must be kept.
    folder.write("TervanilOB/a.htm", std::string(100000, 'x'));
    folder.write("TervanilOB/keep.txt", "kept");
    convert(folder);
    EXPECT_EQ(folder.read("TervanilOB/a.htm").substr(0, 8), "<HTML>\r\n");
    EXPECT_EQ(folder.names("TervanilOB"), (std::vector<std::string>{"a.htm", "keep.txt"}));
}

TEST(RunConversion, EveryFileIsConvertedWhateverTheirNumberOrNameLength) {
    TempFolder folder;
    // 251 g's plus .sgf make a 255-byte name, and its page name, with .htm, is 255 bytes too.
    // Together with the 510 numbered sources, all 511 pages must be written.
    const std::string longName = std::string(251, 'g') + ".sgf";
    folder.write(longName, "(;GM[1];B[aa])");
    for (int i = 0; i < 510; ++i)
        folder.write("g" + std::to_string(i) + ".sgf", "(;GM[1];B[aa])");
    convert(folder);
    EXPECT_EQ(folder.names("TervanilOB").size(), 511u);
    EXPECT_TRUE(folder.exists("TervanilOB/" + std::string(251, 'g') + ".htm"));
}

} // namespace
} // namespace tervanil

namespace tervanil {
namespace {

std::string numbered(int i) {
    // Pads numbers below 10 so that name order follows number order, for example g09 before g10.
    return (i < 10 ? "g0" : "g") + std::to_string(i);
}

// Pages are prepared ahead of their commits: those prepared after the failing
// source must not stay, nor any temporary file.
TEST(RunConversion, FailureInALongRunLeavesOnlyThePagesBeforeIt) {
    TempFolder folder;
    for (int i = 0; i < 30; ++i)
        folder.write(numbered(i) + ".sgf", "(;GM[1];B[aa])");
    // The sources are listed first, then g10.sgf is deleted. Going from the last source down, g29
    // to g11 are committed before g10 fails. Only those 19 pages may remain, not pages prepared
    // for g09 and below.
    const std::vector<std::string> sources = ScanSources(folder.root());
    ::unlink(folder.path("g10.sgf").c_str());
    EXPECT_THROW_MSG(RunConversion(folder.root(), sources, {}), EFOpenError,
                     "ﾌｧｲﾙ g10.sgf は開けません");
    std::vector<std::string> expected;
    for (int i = 11; i < 30; ++i)
        expected.push_back(numbered(i) + ".htm");
    EXPECT_EQ(folder.names("TervanilOB"), expected);
}

TEST(RunConversion, PageThatCannotBePutInPlaceEndsTheRunThere) {
    TempFolder folder;
    for (std::string name : {"a.sgf", "b.sgf", "c.sgf", "d.sgf", "e.sgf"})
        folder.write(name, "(;GM[1];B[aa])");
    ASSERT_EQ(::mkdir(folder.path("TervanilOB").c_str(), 0755), 0);
    // A directory stands where c.htm should go, so putting that page in place fails. e and d, done
    // before, stay; b and a are never written; and the directory keeps its content.
    ASSERT_EQ(::mkdir(folder.path("TervanilOB/c.htm").c_str(), 0755), 0);
    folder.write("TervanilOB/c.htm/kept", "x");
    EXPECT_THROW_MSG(convert(folder), EFCreateError, "ﾌｧｲﾙ ./TervanilOB/c.htm を作成できません");
    EXPECT_EQ(folder.names("TervanilOB"), (std::vector<std::string>{"c.htm", "d.htm", "e.htm"}));
    EXPECT_EQ(folder.read("TervanilOB/c.htm/kept"), "x");
}

// A large record's page is written by a second thread: its failure still ends
// the run with the page's error, and the old page stays whole.
TEST(RunConversion, FailedWriteOfALargePageKeepsTheOldPage) {
    TempFolder folder;
    std::string record = "(;GM[1]";
    // Grows the record past 6 MiB so that its page counts as large. The source is written before
    // the size limit is set, so only writing the page runs into the 1 MiB limit.
    while (record.size() < 6 * 1024 * 1024)
        record += ";B[aa];W[bb]\r\n";
    folder.write("big.sgf", record + ")");
    ASSERT_EQ(::mkdir(folder.path("TervanilOB").c_str(), 0755), 0);
    folder.write("TervanilOB/big.htm", "the page as it was");
    {
        testing_support::FileSizeLimit limit(1024 * 1024);
        EXPECT_THROW_MSG(convert(folder), EWriteError, "ｽﾄﾘｰﾑへの書き込みｴﾗｰ");
    }
    // The limit has gone with its scope before the old page is read back. The old page must be
    // unchanged, and no other file may be left beside it.
    EXPECT_EQ(folder.read("TervanilOB/big.htm"), "the page as it was");
    EXPECT_EQ(folder.names("TervanilOB"), std::vector<std::string>{"big.htm"});
}

// Observer that keeps a copy of each report, in the order pageWritten is called.
class ReportRecorder : public RunObserver {
  public:
    void pageWritten(const PageReport& report) override { reports.push_back(report); }
    std::vector<PageReport> reports;
};

// The five sources cover the report's flags: a plain record, text that is no record, a charset
// named with spaces around it, a NUL byte, and a root node that never ends. Reports must arrive
// last source first. No report carries a game card under these options.
TEST(RunConversion, ObserverHearsOfEachPageInTheRunsOrder) {
    TempFolder folder;
    folder.write("a.sgf", "(;GM[1];B[aa])");
    folder.write("b.sgf", "no record here");
    folder.write("c.sgf", "(;CA[ Shift_JIS ]GM[1];B[aa])");
    // The length of 16 keeps the NUL and the bytes after it in the file; a plain literal would
    // stop at the NUL.
    folder.write("d.sgf", std::string("(;GM[1];B[aa]\0(;", 16));
    // A root node that never ends leaves the record as it is, still read in
    // the code page it names.
    folder.write("e.sgf", "(;CA[SJIS]C[root only]");
    ReportRecorder recorder;
    RunConversion(folder.root(), ScanSources(folder.root()), {}, &recorder);
    ASSERT_EQ(recorder.reports.size(), 5u);
    struct Expected {
        std::string source, page;
        bool embeddedAsLoaded, cutAtNul;
        std::string charset;
        bool readInNamed;
        CodePage readIn;
    };
    const Expected expected[] = {
        {"e.sgf", "e.htm", true, false, "SJIS", true, CodePage::ShiftJis},
        {"d.sgf", "d.htm", false, true, "", false, CodePage::SingleByte},
        {"c.sgf", "c.htm", false, false, "Shift_JIS", true, CodePage::ShiftJis},
        {"b.sgf", "b.htm", true, false, "", false, CodePage::SingleByte},
        {"a.sgf", "a.htm", false, false, "", false, CodePage::SingleByte},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const PageReport& got = recorder.reports[i];
        const Expected& want = expected[i];
        SCOPED_TRACE(want.source);
        EXPECT_EQ(got.sourceName, want.source);
        EXPECT_EQ(got.pageName, want.page);
        EXPECT_EQ(got.embeddedAsLoaded, want.embeddedAsLoaded);
        EXPECT_EQ(got.cutAtNul, want.cutAtNul);
        EXPECT_EQ(got.namedCharset, want.charset);
        EXPECT_EQ(got.readInNamedCodePage, want.readInNamed);
        EXPECT_EQ(got.readIn, want.readIn);
        EXPECT_FALSE(got.card.has_value());
    }
}

// Add-ons that show in the page what they saw of the record.
class SeeingAddOns : public PageAddOns {
  public:
    // Runs at the start of a record. It drops bytes seen for any earlier record and keeps the code
    // page, which headLines shows as sjis or single.
    void recordStarts(CodePage readIn, std::string_view) override {
        m_seen.clear();
        m_readIn = readIn;
    }
    // Appends each piece as it is handed over, so m_seen ends up holding the whole record text.
    void recordBytes(std::string_view bytes) override { m_seen.append(bytes); }
    void recordEnds() override { m_ended = true; }
    std::string headLines() override {
        return std::string("<META seen=") + std::to_string(m_seen.size()) +
               (m_readIn == CodePage::ShiftJis ? " sjis" : " single") + ">\r\n";
    }
    std::string blockBeforeAppletEnd() override {
        return std::string("<P>") + (m_ended ? "ended " : "") + m_seen + "</P>\r\n";
    }

  private:
    CodePage m_readIn = CodePage::SingleByte;
    std::string m_seen;
    bool m_ended = false;
};

// The expected page shows the order of calls. The head lines come after recordStarts, since
// Shift-JIS is already known, but before any bytes, since seen=0. The block before the applet end
// comes after recordEnds and holds the reworked record unescaped, while the embedded copy has
// &amp;. The factory is called with the source's name.
TEST(RunConversion, AddOnsGetTheirLinesAndSeeTheRecordBeforeEscaping) {
    {
        TempFolder folder;
        folder.write("a.sgf", "(;CA[Shift_JIS]C[a&b];B[aa])");
        runConversionWithAddOns(folder.root(), ScanSources(folder.root()), {}, nullptr,
                                [](const std::string& sourceName) {
                                    EXPECT_EQ(sourceName, "a.sgf");
                                    return std::make_unique<SeeingAddOns>();
                                });
        // The reworked record, with GO[0] added right after the root's opening and every line
        // break as CR LF.
        const std::string record = "(;\r\nGO[0]CA[Shift_JIS]C[a&b];B[aa])\r\n";
        EXPECT_EQ(folder.read("TervanilOB/a.htm"),
                  "<HTML>\r\n<HEAD>\r\n<META seen=0 sjis>\r\n"
                  "<TITLE>a.sgf</TITLE>\r\n</HEAD>\r\n"
                  "<BODY BGCOLOR=\"#f8e0e0\">\r\n" +
                      appletTag({}) + "\r\n<PARAM NAME=\"moves\" VALUE=\"\r\n" +
                      "(;\r\nGO[0]CA[Shift_JIS]C[a&amp;b];B[aa])\r\n\r\n\">\r\n<P>ended " + record +
                      "</P>\r\n</APPLET>\r\n</BODY>\r\n</HTML>\r\n");
    }
}

} // namespace
} // namespace tervanil
