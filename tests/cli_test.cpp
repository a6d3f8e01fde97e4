// tervanil-cli as a user runs it: exit code, stdout and stderr of each case.

#include "process.h"
#include "temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using testing_support::ProcessResult;
using testing_support::TempFolder;

ProcessResult cli(const TempFolder& folder, std::vector<std::string> arguments = {}) {
    return testing_support::runProcess(TERVANIL_CLI_PATH, std::move(arguments), folder.root());
}

const std::string record = "(;GM[1]SZ[9];B[aa];W[bb])";

TEST(Cli, ConvertsTheFolderAndReports) {
    TempFolder folder;
    folder.write("one.sgf", record);
    // The upper-case .SGF extension is counted and converted too, and its page still ends in
    // lower-case .htm.
    folder.write("two.SGF", record);
    const ProcessResult run = cli(folder);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "SGF Count = 2\nTervanil OK\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(folder.names("TervanilOB"), (std::vector<std::string>{"one.htm", "two.htm"}));
}

TEST(Cli, NothingToConvertCreatesNoFolder) {
    TempFolder folder;
    const ProcessResult run = cli(folder);
    EXPECT_EQ(run.exitCode, 0);
    // With no source, the count line is printed without "Tervanil OK", and no output folder is
    // made.
    EXPECT_EQ(run.out, "SGF Count = 0\n");
    EXPECT_FALSE(folder.exists("TervanilOB"));
}

TEST(Cli, QuietPrintsNothing) {
    TempFolder folder;
    folder.write("one.sgf", record);
    const ProcessResult run = cli(folder, {"--quiet"});
    EXPECT_EQ(run.exitCode, 0);
    // --quiet silences even the count line, yet the page is still written.
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(folder.exists("TervanilOB/one.htm"));
}

TEST(Cli, ConvertsAnotherFolderWithDashC) {
    TempFolder folder, elsewhere;
    folder.write("one.sgf", record);
    const ProcessResult run = testing_support::runProcess(
        TERVANIL_CLI_PATH, {"-C", folder.root().native()}, elsewhere.root());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(folder.exists("TervanilOB/one.htm"));
    // The working directory stays empty, because -C moves both the scan and the output folder to
    // the named folder.
    EXPECT_TRUE(elsewhere.names().empty());
}

// One applet profile: the options given, the output folder they select (TervanilQM for quillamy,
// TervanilOB otherwise), and the exact APPLET line the page must hold.
struct ProfileCase {
    std::vector<std::string> arguments;
    std::string folder;
    std::string tag;
};

class CliProfile : public testing::TestWithParam<ProfileCase> {};

TEST_P(CliProfile, AppletTagFollowsAppletAndLanguage) {
    TempFolder folder;
    folder.write("one.sgf", record);
    ASSERT_EQ(cli(folder, GetParam().arguments).exitCode, 0);
    // The tag is searched with CRLF on both sides, so it must fill a whole line of the page, not
    // merely appear inside one.
    EXPECT_NE(folder.read(GetParam().folder + "/one.htm").find("\r\n" + GetParam().tag + "\r\n"),
              std::string::npos);
}

// The last case shows that width, height and codebase are copied as given: an empty width gives
// "WIDTH=" and "50%" is not checked as a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliProfile,
    testing::Values(
        ProfileCase{
            {},
            "TervanilOB",
            "<APPLET CODEBASE=\"Orbanel\" CODE=\"Orbanel.Orbanel.class\"WIDTH=575 HEIGHT=454>"},
        ProfileCase{
            {"--applet", "quillamy"},
            "TervanilQM",
            "<APPLET CODEBASE=\"Dunmeris\" CODE=\"Quillamy.Quillamy.class\"WIDTH=399 HEIGHT=492>"},
        ProfileCase{{"--applet", "quillamy", "--language", "japanese"},
                    "TervanilQM",
                    "<APPLET CODEBASE=\"Dunmeris\" CODE=\"Quillamy.QuillamyJpn.class\"WIDTH=399 "
                    "HEIGHT=545>"},
        ProfileCase{
            {"--width", "", "--height", "50%", "--codebase", "viewers/x"},
            "TervanilOB",
            "<APPLET CODEBASE=\"viewers/x\" CODE=\"Orbanel.Orbanel.class\"WIDTH= HEIGHT=50%>"}));

TEST(Cli, RecordOptionsReachTheRootNode) {
    TempFolder folder;
    folder.write("one.sgf", record);
    const ProcessResult run =
        cli(folder, {"--applet", "quillamy", "--no-freeclick", "--askstyle", "--next", "white",
                     "--no-number", "--advancemoves", "--startupmoves", "4", "--startupnumber", "2",
                     "--startupmessage", "Black to play", "--bgcolor", "ffffff"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string page = folder.read("TervanilQM/one.htm");
    // Each record option becomes its own root property on its own CRLF-ended line, ahead of the
    // record's own GM[1]; the startup message, as C, comes last and shares the line with GM[1].
    EXPECT_NE(
        page.find("(;\r\nGO[3]\r\nCL[2]\r\nQS[1]\r\nNE[W]\r\nAS[4,2]\r\nC[Black to play]GM[1]"),
        std::string::npos);
    EXPECT_NE(page.find("<BODY BGCOLOR=\"#ffffff\">"), std::string::npos);
}

TEST(Cli, FailedRunReportsTheMessageAndKeepsEarlierPages) {
    TempFolder folder;
    folder.write("a.sgf", record);
    folder.write("b.sgf", record);
    ASSERT_EQ(::mkdir(folder.path("TervanilOB").c_str(), 0755), 0);
    // A directory named a.htm stands where a's page must go; b.sgf is converted before a.sgf, so
    // b's page is written and the run then fails at a.
    ASSERT_EQ(::mkdir(folder.path("TervanilOB/a.htm").c_str(), 0755), 0);
    const ProcessResult run = cli(folder);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "SGF Count = 2\n");
    EXPECT_EQ(run.err, "ﾌｧｲﾙ ./TervanilOB/a.htm を作成できません.\n"
                       "tervanil-cli: ./TervanilOB/a.htm: Is a directory\n");
    // Only the blocking directory and b's page remain, so the failed page left no temporary file
    // behind.
    EXPECT_EQ(folder.names("TervanilOB"), (std::vector<std::string>{"a.htm", "b.htm"}));
}

// A usage error is one line naming the problem and a pointer to the help.
TEST(Cli, UsageErrorsExitWithTwo) {
    TempFolder folder;
    folder.write("one.sgf", record);
    struct Case {
        std::vector<std::string> arguments;
        std::string named; // what the first line must name
    };
    // Each value here is refused before any conversion: an unknown choice, a numeric choice, an
    // empty value after "=", a missing value at the end, an argument that is no option, and -C to
    // a missing folder or to a file, where the system's reason is what gets named.
    for (const Case& c : std::vector<Case>{{{"--bogus"}, "--bogus"},
                                           {{"--applet", "other"}, "other"},
                                           {{"--applet", "1"}, "--applet"},
                                           {{"--applet="}, "--applet"},
                                           {{"--next", "red"}, "--next"},
                                           {{"--next", "1"}, "--next"},
                                           {{"--codepage", "0"}, "--codepage"},
                                           {{"--language", "french"}, "--language"},
                                           {{"--fallback", "both"}, "--fallback"},
                                           {{"--width"}, "--width"},
                                           {{"-C", "/no/such/folder"}, "/no/such/folder"},
                                           {{"-C", "one.sgf"}, "Not a directory"},
                                           {{"extra"}, "extra"}}) {
        SCOPED_TRACE(c.arguments[0]);
        const ProcessResult run = cli(folder, c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        // The message must be exactly two lines: the first, prefixed with the program name, names
        // the problem, and the second is only the help pointer.
        const size_t lineEnd = run.err.find('\n');
        ASSERT_NE(lineEnd, std::string::npos);
        EXPECT_TRUE(run.err.starts_with("tervanil-cli: ")) << run.err;
        EXPECT_NE(run.err.substr(0, lineEnd).find(c.named), std::string::npos) << run.err;
        EXPECT_EQ(run.err.substr(lineEnd + 1), "Run with --help for more information.\n");
    }
    // No usage error got far enough to create the output folder.
    EXPECT_FALSE(folder.exists("TervanilOB"));
}

// The page of one.sgf after a run with `arguments`, or a failure.
std::string pageWith(const std::vector<std::string>& arguments,
                     const std::string& output = "TervanilOB") {
    TempFolder folder;
    folder.write("one.sgf", record);
    const ProcessResult run = cli(folder, arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Returns an empty string when no page was written, so the caller's has check fails instead of
    // reading a missing file.
    return folder.exists(output + "/one.htm") ? folder.read(output + "/one.htm") : "";
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Empty values, choices in any case, the last of a repeated option.
TEST(Cli, OptionConventions) {
    EXPECT_TRUE(has(pageWith({"--bgcolor="}), "<BODY BGCOLOR=\"#\">"));
    EXPECT_TRUE(has(pageWith({"--bgcolor", ""}), "<BODY BGCOLOR=\"#\">"));
    EXPECT_TRUE(has(pageWith({"--width=", "--height=", "--codebase="}),
                    "<APPLET CODEBASE=\"\" CODE=\"Orbanel.Orbanel.class\"WIDTH= HEIGHT=>"));
    // An empty value does not take the next argument as its own.
    EXPECT_TRUE(has(pageWith({"--startupmessage=", "--bgcolor=abc"}), "(;\r\nGO[0]GM[1]"));
    // An empty --startupmoves leaves the first part of AS empty while the number is kept, giving
    // AS[,2]; the line before shows an empty message adds no C at all.
    EXPECT_TRUE(has(pageWith({"--startupmoves=", "--startupnumber=2"}), "AS[,2]"));
    // A value given as the next argument is taken even when it begins with dashes, so "--x"
    // becomes the color.
    EXPECT_TRUE(has(pageWith({"--bgcolor", "--x"}), "BGCOLOR=\"#--x\""));
    EXPECT_TRUE(has(pageWith({"--applet", "QUILLAMY", "--language", "Japanese"}, "TervanilQM"),
                    "Quillamy.QuillamyJpn.class"));
    EXPECT_TRUE(
        has(pageWith({"--applet", "quillamy", "--applet", "orbanel"}), "Orbanel.Orbanel.class"));
    EXPECT_TRUE(has(pageWith({"--bgcolor", "111111", "--bgcolor=222222"}), "\"#222222\""));
    // Of two opposed switches, the last one wins: ending with --number leaves GO[0], ending with
    // --no-number gives GO[2].
    EXPECT_TRUE(has(pageWith({"--no-number", "--number"}), "GO[0]"));
    EXPECT_TRUE(has(pageWith({"--number", "--no-number"}), "GO[2]"));
    EXPECT_TRUE(
        has(pageWith({"--applet", "quillamy", "--next", "WHITE", "--next", "white"}, "TervanilQM"),
            "NE[W]"));
    // Choice values for --fallback and --codepage are matched in any case and leave GO at 0.
    EXPECT_TRUE(has(pageWith({"--fallback", "Viewer", "--codepage", "SHIFT-JIS"}), "GO[0]"));
}

TEST(Cli, HelpShowsTheRealDefaultsInPlainWords) {
    TempFolder folder;
    const ProcessResult run = cli(folder, {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    for (const char* line :
         {"--applet orbanel|quillamy", "--startupmessage TEXT", "--codepage shift-jis|single-byte",
          "--fallback none|diagram|viewer", "-C DIR", "--index", "--verbose", "--version"})
        EXPECT_TRUE(has(run.out, line)) << line;
    const auto lineOf = [&](const std::string& option) {
        const size_t at = run.out.find("\n  " + option);
        // The slice runs from the character after the found newline through the next newline. For
        // "x\n  --a y\n" the match is at 1 and the next newline at 9, so substr(2, 8) gives "  --a
        // y\n". An option that is not found yields an empty string, which fails the has checks.
        return at == std::string::npos ? std::string()
                                       : run.out.substr(at + 1, run.out.find('\n', at + 1) - at);
    };
    EXPECT_TRUE(has(lineOf("--clickable, --no-clickable"), "(default: on)"));
    EXPECT_TRUE(has(lineOf("--number, --no-number"), "(default: on)"));
    EXPECT_TRUE(has(lineOf("--askstyle, --no-askstyle"), "(default: off)"));
    EXPECT_TRUE(has(lineOf("--bgcolor"), "(default: f8e0e0)"));
    EXPECT_TRUE(has(lineOf("--applet"), "(default: orbanel)"));
    // Defaults must read "(default: ...)" and value types plain words such as TEXT, so none of
    // these notations may appear anywhere in the help.
    for (const char* notation : {"{", "ENUM", "TEXT:", "[Option", "REQUIRED", "=f8e0e0"})
        EXPECT_FALSE(has(run.out, notation)) << notation;
}

const std::string kuro = "\xe9\xbb\x92";    // 黒 in UTF-8
const std::string snowman = "\xe2\x98\x83"; // a character no Shift-JIS has

// Typed in UTF-8 (the test locale), the startup message goes in each record's
// own character set; what cannot go is "?", said once.
TEST(Cli, TypedTextGoesInTheRecordsCharacterSet) {
    TempFolder folder;
    folder.write("a.sgf", "(;CA[Shift_JIS];B[aa])");
    folder.write("b.sgf", "(;CA[SJIS]GM[1];B[aa])");
    folder.write("c.sgf", "(;CA[UTF-8];B[aa])");
    folder.write("d.sgf", record);
    // The message holds a character Shift-JIS has, one it lacks, and a "]" that must be escaped;
    // --startupmoves gets the first character alone.
    const ProcessResult run =
        cli(folder, {"--startupmessage", kuro + snowman + "]", "--startupmoves", kuro});
    EXPECT_EQ(run.exitCode, 0);
    // a.sgf names Shift_JIS, so both its AS and C values are converted to that set, the snowman
    // becomes "?", and "]" is written as "\]".
    EXPECT_TRUE(has(folder.read("TervanilOB/a.htm"), "AS[\x8d\x95,1]\r\nC[\x8d\x95?\\]]CA["));
    EXPECT_TRUE(has(folder.read("TervanilOB/b.htm"), "C[\x8d\x95?\\]]CA["));
    // c.sgf is UTF-8 and d.sgf names no set, so both keep the typed bytes unchanged; with no CA in
    // d, the C property lands just before GM.
    EXPECT_TRUE(has(folder.read("TervanilOB/c.htm"), "C[" + kuro + snowman + "\\]]CA["));
    EXPECT_TRUE(has(folder.read("TervanilOB/d.htm"), "C[" + kuro + snowman + "\\]]GM["));
    // A single warning line covers the whole run and names b.sgf only, although a.sgf loses the
    // same character; b is converted before a.
    EXPECT_EQ(run.err, "tervanil-cli: --startupmessage: characters that CP932 cannot hold go in "
                       "as \"?\" (b.sgf)\n");
}

TEST(Cli, InvalidBytesOfATypedTextGoInAsQuestionMarks) {
    TempFolder folder;
    folder.write("a.sgf", record);
    folder.write("b.sgf", "(;CA[Shift_JIS];B[aa])");
    // The bytes after "a" are not valid UTF-8, so each becomes "?" in every record, Shift-JIS or
    // not, and the warning names no record.
    const ProcessResult run = cli(folder, {"--startupmessage", "a\xff\x82"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(has(folder.read("TervanilOB/a.htm"), "C[a??]GM["));
    EXPECT_TRUE(has(folder.read("TervanilOB/b.htm"), "C[a??]CA["));
    EXPECT_EQ(run.err, "tervanil-cli: --startupmessage: bytes not valid in the system's "
                       "character set (UTF-8) go in as \"?\"\n");
}

// Read byte by byte, this root's first CA names Shift-JIS; read in Shift-JIS,
// the comment takes that CA in and the first CA is UTF-8. The first chose the
// code page, so it names the set: "あ" goes in as Shift-JIS and the "]" after it
// stays escaped, where UTF-8 bytes would let a lead byte take it along.
TEST(Cli, ARootNamingItsCodePageTwiceGetsTypedTextsInTheSetThatChoseIt) {
    TempFolder folder;
    folder.write("a.sgf", "(;C[x\x83\\\\]CA[SJIS]CA[UTF-8];B[aa])");
    const ProcessResult run = cli(folder, {"--startupmessage", "\xe3\x81\x82]"});
    EXPECT_EQ(run.exitCode, 0);
    // The typed character fits Shift-JIS, so no warning is given.
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(has(folder.read("TervanilOB/a.htm"),
                    "(;\r\nGO[0]\r\nC[\x82\xa0\\]]C[x\x83\\\\]CA[SJIS]CA[UTF-8];B[aa])\r\n"));
}

TEST(Cli, VerboseNamesEachPageAndWarnsOfOddRecords) {
    TempFolder folder;
    folder.write("a.sgf", record);
    folder.write("b.sgf", "no game tree here");
    folder.write("c.sgf", "(;CA[Shift_JIS]C[\x8d\x95];B[aa])");
    folder.write("d.sgf", "(;CA[utf-8];B[aa])");
    // The length argument keeps the NUL and what follows it: 13 bytes, the NUL, then 7 more make
    // 21.
    folder.write("e.sgf", std::string("(;GM[1];B[aa]\0;W[bb])", 21));
    const ProcessResult run = cli(folder, {"--verbose"});
    EXPECT_EQ(run.exitCode, 0);
    // Pages are converted and reported from the last name to the first.
    EXPECT_EQ(run.out, "SGF Count = 5\n"
                       "e.sgf -> ./TervanilOB/e.htm\n"
                       "d.sgf -> ./TervanilOB/d.htm\n"
                       "c.sgf -> ./TervanilOB/c.htm\n"
                       "b.sgf -> ./TervanilOB/b.htm\n"
                       "a.sgf -> ./TervanilOB/a.htm\n"
                       "Tervanil OK\n");
    // Warnings come in conversion order. a.sgf and d.sgf draw none, d because its CA names the
    // system's own set, even in lower case.
    EXPECT_EQ(run.err, "tervanil-cli: warning: e.sgf: cut at a NUL byte\n"
                       "tervanil-cli: warning: c.sgf: read in Shift_JIS as its CA names, not in "
                       "the system's UTF-8\n"
                       "tervanil-cli: warning: b.sgf: no game tree found; embedded as loaded\n");
    // Without --verbose, the same odd records give no warning.
    EXPECT_EQ(cli(folder).err, "");
}

TEST(Cli, IndexListsThePagesInUtf8) {
    TempFolder folder;
    // b.sgf fills every index column from its root properties, while a & b.sgf has none of them.
    folder.write("b.sgf", "(;CA[Shift_JIS]PB[\x8d\x95]PW[<w>]RE[B+R]DT[2001]EV[Cup];B[aa])");
    folder.write("a & b.sgf", record);
    const ProcessResult run = cli(folder, {"--index", "--applet", "quillamy"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(folder.names("TervanilQM"),
              (std::vector<std::string>{"a & b.htm", "b.htm", "index.htm"}));
    const std::string index = folder.read("TervanilQM/index.htm");
    // Rows follow name order. The link is percent-encoded while the shown name is HTML-escaped,
    // and the Shift-JIS player name appears in UTF-8. The last cell counts moves: two in the plain
    // record, one in b.
    EXPECT_TRUE(has(index, "<TR><TD><A HREF=\"a%20%26%20b.htm\">a &amp; b.sgf</A></TD><TD></TD>"
                           "<TD></TD><TD></TD><TD></TD><TD></TD><TD>2</TD></TR>\r\n"
                           "<TR><TD><A HREF=\"b.htm\">b.sgf</A></TD><TD>" +
                               kuro +
                               "</TD><TD>&lt;w&gt;</TD><TD>B+R</TD><TD>2001</TD><TD>Cup</TD>"
                               "<TD>1</TD></TR>\r\n</TABLE>"))
        << index;
    // A record named like the index gives up its page, and is told so.
    TempFolder named;
    named.write("index.sgf", record);
    const ProcessResult both = cli(named, {"--index"});
    EXPECT_EQ(both.exitCode, 0);
    EXPECT_EQ(both.err,
              "tervanil-cli: --index: index.htm takes the place of the page of index.sgf\n");
    // The index page, which begins with a doctype, replaces the record's page rather than the
    // other way round.
    EXPECT_TRUE(named.read("TervanilOB/index.htm").starts_with("<!DOCTYPE html>"));
    // Asked for only.
    TempFolder plain;
    plain.write("a.sgf", record);
    EXPECT_EQ(cli(plain).exitCode, 0);
    // Without --index, no index.htm is written.
    EXPECT_EQ(plain.names("TervanilOB"), std::vector<std::string>{"a.htm"});
}

} // namespace
