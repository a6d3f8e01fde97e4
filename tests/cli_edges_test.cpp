// tervanil-cli at its edges: the folder as the last argument, empty values in
// any position, control bytes on the terminal, two records of one page name.

#include "process.h"
#include "temp_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

using testing_support::ProcessResult;
using testing_support::runProcess;
using testing_support::TempFolder;

const std::string record = "(;GM[1]SZ[9];B[aa];W[bb])";

ProcessResult cli(const std::filesystem::path& at, std::vector<std::string> arguments) {
    return runProcess(TERVANIL_CLI_PATH, std::move(arguments), at);
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(CliFolder, DirAsTheLastArgumentIsTheSameAsDashC) {
    TempFolder folder, elsewhere;
    folder.write("one.sgf", record);
    const ProcessResult run = cli(elsewhere.root(), {"--quiet", folder.root().native()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(folder.names("TervanilOB"), std::vector<std::string>{"one.htm"});
    EXPECT_TRUE(elsewhere.names().empty());
    // An operand that looks like an option, after "--".
    std::filesystem::create_directory(elsewhere.root() / "-x");
    elsewhere.write("-x/two.sgf", record);
    EXPECT_EQ(cli(elsewhere.root(), {"--quiet", "--", "-x"}).exitCode, 0);
    EXPECT_EQ(elsewhere.names("-x/TervanilOB"), std::vector<std::string>{"two.htm"});
}

// One line naming the problem, the pointer to the help, exit 2, nothing made.
TEST(CliFolder, BadFolderArgumentsAreUsageErrors) {
    TempFolder folder;
    folder.write("one.sgf", record);
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    const std::string root = folder.root().native();
    for (const Case& c : std::vector<Case>{
             {{"-C", root, root},
              "tervanil-cli: -C " + root + " and " + root +
                  ": the folder is given twice; give -C DIR or DIR"},
             {{"absent"}, "tervanil-cli: absent: No such file or directory"},
             {{"one.sgf"}, "tervanil-cli: one.sgf: Not a directory"},
             {{".", "."}, "tervanil-cli: The following argument was not expected: ."},
         }) {
        SCOPED_TRACE(c.line);
        const ProcessResult run = cli(folder.root(), c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.line + "\nRun with --help for more information.\n");
    }
    EXPECT_FALSE(folder.exists("TervanilOB"));
}

// "--opt=" is the empty value wherever it stands: after a flag, before the
// folder, as the value of another option given apart (which takes it whole).
TEST(CliEmptyValues, TakenInEveryPosition) {
    struct Case {
        std::vector<std::string> arguments;
        std::string expected; // in the page
    };
    for (const Case& c : std::vector<Case>{
             {{"--quiet", "--bgcolor="}, "<BODY BGCOLOR=\"#\">"},
             {{"--bgcolor=", "--quiet"}, "<BODY BGCOLOR=\"#\">"},
             {{"--no-number", "--index", "--width=", "."}, "WIDTH= HEIGHT=454>"},
             {{"--verbose", "--startupmessage=", "--codebase="}, "<APPLET CODEBASE=\"\" "},
             {{"--bgcolor", "--width="}, "<BODY BGCOLOR=\"#--width=\">"},
             {{"--quiet", "--bgcolor=", "--", "."}, "<BODY BGCOLOR=\"#\">"},
         }) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        TempFolder folder;
        folder.write("one.sgf", record);
        const ProcessResult run = cli(folder.root(), c.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(has(folder.read("TervanilOB/one.htm"), c.expected));
    }
}

// Escape sequences in names and records reach the terminal as text.
TEST(CliTerminal, ControlBytesAreShownEscaped) {
    TempFolder folder;
    folder.write("a\x1b]0;title\x07.sgf", record);
    folder.write("b.sgf", "(;CA[ISO-8859-\x1b[2J\x1b[H]GM[1];B[aa])");
    folder.write("c\nd.sgf", record);
    const ProcessResult run = cli(folder.root(), {"--verbose"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "SGF Count = 3\n"
                       "c\\x0ad.sgf -> ./TervanilOB/c\\x0ad.htm\n"
                       "b.sgf -> ./TervanilOB/b.htm\n"
                       "a\\x1b]0;title\\x07.sgf -> ./TervanilOB/a\\x1b]0;title\\x07.htm\n"
                       "Tervanil OK\n");
    EXPECT_EQ(run.err, "tervanil-cli: warning: b.sgf: read in ISO-8859-\\x1b[2J\\x1b[H as its CA "
                       "names, not in the system's UTF-8\n");
    // A failure's message and the name in the system's reason alike.
    std::filesystem::create_directory(folder.root() / "TervanilOB" / "c\nd.htm.x");
    std::filesystem::remove(folder.root() / "TervanilOB" / "c\nd.htm");
    std::filesystem::rename(folder.root() / "TervanilOB" / "c\nd.htm.x",
                            folder.root() / "TervanilOB" / "c\nd.htm");
    const ProcessResult failed = cli(folder.root(), {"--quiet"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err, "ﾌｧｲﾙ ./TervanilOB/c\\x0ad.htm を作成できません.\n"
                          "tervanil-cli: ./TervanilOB/c\\x0ad.htm: Is a directory\n");
}

TEST(CliPageNames, TwoRecordsOfOnePageNameFailBeforeAnyPage) {
    TempFolder folder;
    for (const char* name : {"a.sgf", "a.SGF", "b.sgf"})
        folder.write(name, record);
    const ProcessResult run = cli(folder.root(), {});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "SGF Count = 3\n");
    EXPECT_EQ(run.err, "ﾌｧｲﾙ a.SGF と a.sgf のﾍﾟｰｼﾞはどちらも a.htm です.\n");
    EXPECT_FALSE(folder.exists("TervanilOB"));
}

} // namespace

namespace {

std::string fixture(const std::string& name) {
    std::ifstream file(std::string(TERVANIL_FIXTURES_DIR) + "/charsets/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

const std::vector<std::string> charsetFixtures{"euc-kr.sgf", "gb2312.sgf", "shift-jis.sgf",
                                               "undecodable.sgf"};

// Records without CA in GB2312, EUC-KR and Shift-JIS, and one whose set
// cannot be told: the head names the set found, the index reads the texts in
// it, --verbose names each guess; the record's bytes go in unchanged.
TEST(CliCharsets, FoundFromTheBytesOfRecordsWithoutCa) {
    TempFolder folder;
    for (const std::string& name : charsetFixtures)
        folder.write(name, fixture(name));
    const ProcessResult run = cli(folder.root(), {"--fallback", "diagram", "--index", "--verbose"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "tervanil-cli: warning: undecodable.sgf: names no character set, and none "
                       "could be told from its bytes; its texts are shown as UTF-8, with U+FFFD "
                       "for the rest\n"
                       "tervanil-cli: warning: shift-jis.sgf: names no character set; guessed "
                       "from its bytes: CP932\n"
                       "tervanil-cli: warning: gb2312.sgf: names no character set; guessed from "
                       "its bytes: GB18030\n"
                       "tervanil-cli: warning: euc-kr.sgf: names no character set; guessed from "
                       "its bytes: CP949\n");
    struct Case {
        std::string page, meta, black;
    };
    for (const Case& c : std::vector<Case>{{"gb2312.htm", "GB18030", "\xc0\xee\xb2\xfd\xb8\xe4"},
                                           {"euc-kr.htm", "EUC-KR", "\xc0\xcc\xc3\xa2\xc8\xa3"},
                                           {"shift-jis.htm", "Shift_JIS", "\x96\x7b\x88\xf6"},
                                           {"undecodable.htm", "UTF-8", "Black\xff\xfe\x80"}}) {
        SCOPED_TRACE(c.page);
        const std::string page = folder.read("TervanilOB/" + c.page);
        EXPECT_TRUE(has(page, "<HEAD>\r\n<META charset=\"" + c.meta + "\">\r\n"));
        EXPECT_TRUE(has(page, "PB[" + c.black)) << "the record's bytes are kept";
        EXPECT_TRUE(has(page, "<DD>" + c.black)) << "the card's bytes are the record's";
    }
    // Read by its characters, the Shift-JIS event's trail byte "\" escapes no "]".
    EXPECT_TRUE(has(folder.read("TervanilOB/shift-jis.htm"),
                    "<DT>Event</DT><DD>\x8c\xe4\x8f\xe9\x8c\xe9 \x95\\</DD>"));
    const std::string index = folder.read("TervanilOB/index.htm");
    for (const char* shown :
         {"<TD>李昌镐</TD><TD>曹薰铉</TD><TD>黑中盘胜</TD>",
          "<TD>이창호</TD><TD>조훈현</TD><TD>흑 불계승</TD>",
          "<TD>本因坊秀策</TD><TD>井上因碩</TD><TD>黒3目勝</TD><TD></TD><TD>御城碁 表</TD>",
          "<TD>Black\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd</TD>"})
        EXPECT_TRUE(has(index, shown)) << shown;
}

// Without a fallback, the pages are those of a plain run, byte for byte,
// with or without the index.
TEST(CliCharsets, PagesWithoutFallbackStayAsTheyWere) {
    TempFolder plain, indexed;
    for (const std::string& name : charsetFixtures) {
        plain.write(name, fixture(name));
        indexed.write(name, fixture(name));
    }
    ASSERT_EQ(cli(plain.root(), {}).exitCode, 0);
    ASSERT_EQ(cli(indexed.root(), {"--fallback", "none", "--index", "--verbose"}).exitCode, 0);
    for (const std::string& name : charsetFixtures) {
        const std::string page = "TervanilOB/" + name.substr(0, name.size() - 3) + "htm";
        EXPECT_FALSE(has(plain.read(page), "<META"));
        EXPECT_TRUE(plain.read(page) == indexed.read(page)) << page;
    }
}

} // namespace
