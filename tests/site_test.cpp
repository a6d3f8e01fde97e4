// tervanil-cli --site on a tree of records: the mirrored layout, the copies,
// links that all lead to files of the site, a second run that writes nothing,
// the removal of what a gone record left, the lock, and the progress line.

#include "process.h"
#include "temp_folder.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <pty.h>
#include <regex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::ProcessResult;
using testing_support::TempFolder;

const std::string game = "(;GM[1]SZ[9]PB[Black]PW[White];B[aa];W[bb])";

// A tree as a site keeper has one: nested folders, a hidden folder and file,
// a collection, names with blanks and beyond ASCII, links.
class SiteTree : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder :
             {"src", "src/2024", "src/2024/club night", "src/.git", "src/lessons", "outside"})
            ASSERT_EQ(::mkdir(tree.path(folder).c_str(), 0755), 0);
        tree.write("src/top.sgf", game);
        tree.write("src/2024/a.SGF", "(;GM[1]PB[<img src=x onerror=alert(1)>];B[cc])");
        tree.write("src/2024/club night/ünï côdé.sgf", game);
        tree.write("src/lessons/set.sgf", "(;GN[one];B[aa])\r\n(;GN[two];B[bb])(;GN[three])");
        tree.write("src/lessons/notes.txt", "not a record");
        tree.write("src/.git/hidden.sgf", game);
        tree.write("src/.hidden.sgf", game);
        tree.write("outside/secret.sgf", "(;C[secret])");
        ASSERT_EQ(::symlink("../outside", tree.path("src/linked").c_str()), 0);
        ASSERT_EQ(::symlink("../outside/secret.sgf", tree.path("src/leak.sgf").c_str()), 0);
        ASSERT_EQ(::symlink("../top.sgf", tree.path("src/lessons/again.sgf").c_str()), 0);
    }

    ProcessResult site(std::vector<std::string> more = {}) {
        std::vector<std::string> arguments = {"-C", "src", "--site", "out"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return testing_support::runProcess(TERVANIL_CLI_PATH, arguments, tree.root());
    }

    // Every file below the site's top but its own list and lock, by path.
    std::vector<std::string> siteFiles() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(tree.root() / "out"))
            if (entry.is_regular_file()) {
                const std::string path = fs::relative(entry.path(), tree.root() / "out").native();
                if (!path.starts_with(".tervanil-site"))
                    files.push_back(path);
            }
        std::sort(files.begin(), files.end());
        return files;
    }

    TempFolder tree;
};

std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The HREF and SRC values of a page, in any case of the attribute's name.
std::vector<std::string> links(const std::string& page) {
    static const std::regex link("(?:HREF|SRC|href|src)=\"([^\"]*)\"");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), link);
         it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

struct Identity {
    ino_t inode;
    std::int64_t seconds, nanoseconds;
    bool operator==(const Identity&) const = default;
};

std::map<std::string, Identity> identities(const fs::path& top) {
    std::map<std::string, Identity> all;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        all[entry.path().native()] = {status.st_ino, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
    }
    return all;
}

TEST_F(SiteTree, MirrorsTheTreeWithPagesAndCopies) {
    const ProcessResult run = site();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "SGF Count = 5\nTervanil OK\n");
    EXPECT_EQ(run.err, "tervanil-cli: warning: leak.sgf: a link to a file outside the folder; "
                       "passed over\n");
    EXPECT_EQ(siteFiles(), (std::vector<std::string>{
                               "2024/a.SGF",
                               "2024/a.htm",
                               "2024/club night/ünï côdé.htm",
                               "2024/club night/ünï côdé.sgf",
                               "index.htm",
                               "lessons/again.htm",
                               "lessons/again.sgf",
                               "lessons/set.htm",
                               "lessons/set.sgf",
                               "tervanil-index.js",
                               "tervanil-viewer.js",
                               "top.htm",
                               "top.sgf",
                           }));
    for (const char* copy : {"2024/a.SGF", "2024/club night/ünï côdé.sgf", "lessons/set.sgf"})
        EXPECT_EQ(tree.read(std::string("out/") + copy), tree.read(std::string("src/") + copy));
    EXPECT_EQ(tree.read("out/lessons/again.sgf"), game);
    EXPECT_EQ(tree.read("out/index.htm").find("secret"), std::string::npos);
}

TEST_F(SiteTree, EveryLinkLeadsToAFileOfTheSite) {
    ASSERT_EQ(site().exitCode, 0);
    const fs::path top = fs::weakly_canonical(tree.root() / "out");
    std::size_t checked = 0;
    for (const std::string& file : siteFiles()) {
        if (!file.ends_with(".htm"))
            continue;
        const fs::path page = top / file;
        const std::vector<std::string> found = links(tree.read("out/" + file));
        EXPECT_FALSE(found.empty()) << file;
        for (std::string link : found) {
            link = link.substr(0, link.find('#'));
            const fs::path target = (page.parent_path() / percentDecoded(link)).lexically_normal();
            EXPECT_TRUE(target.native().starts_with(top.native() + "/")) << file << ": " << link;
            EXPECT_TRUE(fs::is_regular_file(target)) << file << ": " << link;
            ++checked;
        }
    }
    EXPECT_GT(checked, 20u);
    // A collection's games each have their row and address.
    const std::string index = tree.read("out/index.htm");
    for (const char* row : {"lessons/set.htm#g1", "lessons/set.htm#g2", "lessons/set.htm#g3"})
        EXPECT_NE(index.find(row), std::string::npos) << row;
    EXPECT_EQ(index.find("<img"), std::string::npos);
    // Pages lead on in the index's order, and back.
    const std::string first = tree.read("out/top.htm");
    EXPECT_NE(first.find("<A HREF=\"2024/a.htm\" REL=\"next\">"), std::string::npos);
    EXPECT_EQ(first.find("REL=\"prev\""), std::string::npos);
    const std::string nested = tree.read("out/2024/club night/ünï côdé.htm");
    EXPECT_NE(nested.find("<A HREF=\"../../2024/a.htm\" REL=\"prev\">"), std::string::npos);
    EXPECT_NE(nested.find("<SCRIPT SRC=\"../../tervanil-viewer.js\">"), std::string::npos);
}

TEST_F(SiteTree, SecondRunWritesNothing) {
    // Records written within the clock's tick in which a run begins are read
    // again by the next run, whose list then differs: here they are older.
    ::usleep(20000);
    ASSERT_EQ(site().exitCode, 0);
    const auto before = identities(tree.root() / "out");
    ::usleep(20000); // a file written again would show a later time
    const ProcessResult again = site({"--verbose"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(identities(tree.root() / "out"), before);
    EXPECT_NE(again.out.find("top.sgf -> "), std::string::npos);
    EXPECT_NE(again.out.find("top.htm (unchanged)"), std::string::npos);
}

// A run remembers what each page was made from, and a later run leaves a page
// alone only where nothing of that changed; whatever did, the page follows.
TEST_F(SiteTree, PagesFollowWhatChangedSinceTheRunBefore) {
    ::usleep(20000); // the records are older than the run: its memos hold
    ASSERT_EQ(site().exitCode, 0);
    const std::string page = tree.read("out/2024/a.htm");
    ASSERT_EQ(site().exitCode, 0);

    // The same size, and the time it had put back.
    struct stat status {};
    ASSERT_EQ(::stat(tree.path("src/top.sgf").c_str(), &status), 0);
    const std::string rewritten = "(;GM[1]SZ[9]PB[Blask]PW[White];B[aa];W[bb])";
    ASSERT_EQ(rewritten.size(), game.size());
    tree.write("src/top.sgf", rewritten);
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.path("src/top.sgf").c_str(), times, 0), 0);
    // A page edited and a copy removed in the site.
    tree.write("out/2024/a.htm", "edited");
    ASSERT_TRUE(fs::remove(tree.path("out/lessons/set.sgf")));
    ASSERT_EQ(site().exitCode, 0);
    EXPECT_NE(tree.read("out/top.htm").find("Blask"), std::string::npos);
    EXPECT_EQ(tree.read("out/top.sgf"), rewritten);
    EXPECT_EQ(tree.read("out/2024/a.htm"), page);
    EXPECT_EQ(tree.read("out/lessons/set.sgf"), tree.read("src/lessons/set.sgf"));

    // Other options make every page again.
    ASSERT_EQ(site({"--bgcolor", "123abc"}).exitCode, 0);
    for (const char* made : {"out/top.htm", "out/2024/a.htm", "out/lessons/set.htm"})
        EXPECT_NE(tree.read(made).find("123abc"), std::string::npos) << made;
}

TEST_F(SiteTree, RemovesWhatAGoneRecordLeftAndNothingElse) {
    ASSERT_EQ(site().exitCode, 0);
    tree.write("out/2024/mine.htm", "a page of the keeper's own");
    tree.write("out/notes.sgf", "kept");
    ASSERT_TRUE(fs::remove(tree.path("src/2024/a.SGF")));
    tree.write("src/top.sgf", "(;GM[1]SZ[9]PB[Changed];B[cc])");
    const auto before = identities(tree.root() / "out");
    const ProcessResult run = site({"--verbose"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("removed "), std::string::npos);
    EXPECT_FALSE(tree.exists("out/2024/a.htm"));
    EXPECT_FALSE(tree.exists("out/2024/a.SGF"));
    EXPECT_EQ(tree.read("out/2024/mine.htm"), "a page of the keeper's own");
    EXPECT_EQ(tree.read("out/notes.sgf"), "kept");
    EXPECT_EQ(tree.read("out/top.sgf"), "(;GM[1]SZ[9]PB[Changed];B[cc])");
    EXPECT_NE(tree.read("out/top.htm").find("Changed"), std::string::npos);
    // The page that led to the removed one now leads past it; one that did
    // not change keeps its inode.
    EXPECT_EQ(tree.read("out/top.htm").find("a.htm"), std::string::npos);
    const std::string untouched = tree.path("out/lessons/set.sgf");
    EXPECT_EQ(identities(tree.root() / "out").at(untouched), before.at(untouched));
}

TEST_F(SiteTree, ASecondRunAtOnceIsRefused) {
    ASSERT_EQ(site().exitCode, 0);
    const int lock = ::open(tree.path("out/.tervanil-site.lock").c_str(), O_RDWR);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const auto before = identities(tree.root() / "out");
    tree.write("src/new.sgf", game);
    const ProcessResult run = site();
    ::close(lock);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Another run is writing into "), std::string::npos) << run.err;
    EXPECT_EQ(identities(tree.root() / "out"), before);
    EXPECT_EQ(site().exitCode, 0) << "the lock ends with the run that held it";
    EXPECT_TRUE(tree.exists("out/new.htm"));
}

TEST_F(SiteTree, PagesThatWouldShareANameStopTheRun) {
    tree.write("src/2024/a.sgf", game);
    const ProcessResult run = site();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("2024/a.SGF and 2024/a.sgf"), std::string::npos) << run.err;
    EXPECT_FALSE(tree.exists("out/index.htm"));
    EXPECT_FALSE(tree.exists("out/top.htm"));
}

TEST_F(SiteTree, AnEmptyOutputNameIsAUsageError) {
    const ProcessResult run =
        testing_support::runProcess(TERVANIL_CLI_PATH, {"--site", ""}, tree.path("src"));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "tervanil-cli: --site: the output folder's name is empty\n"
                       "Run with --help for more information.\n");
}

TEST_F(SiteTree, TheSiteMayLieInsideTheFolder) {
    const ProcessResult first = testing_support::runProcess(
        TERVANIL_CLI_PATH, {"--site", "site", "--quiet"}, tree.path("src"));
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const ProcessResult second =
        testing_support::runProcess(TERVANIL_CLI_PATH, {"--site", "site"}, tree.path("src"));
    EXPECT_EQ(second.out, "SGF Count = 5\nTervanil OK\n") << "the site's copies are no records";
    EXPECT_FALSE(tree.exists("src/site/site"));
}

// A collection file is named with its games by --verbose, whatever the
// fallback; a page with a diagram says how many games the file holds.
TEST(Collection, IsNamedInEveryFallbackMode) {
    for (const char* fallback : {"none", "diagram", "viewer"}) {
        TempFolder folder;
        folder.write("set.sgf", "(;GN[one];B[aa])(;GN[two])(;GN[three])");
        folder.write("one.sgf", game);
        const ProcessResult run = testing_support::runProcess(
            TERVANIL_CLI_PATH, {"--verbose", "--fallback", fallback}, folder.root());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(
            run.out.find("set.sgf: a collection of 3 games; the page's board shows the first"),
            std::string::npos)
            << fallback << ": " << run.out;
        EXPECT_EQ(run.out.find("one.sgf: a collection"), std::string::npos) << fallback;
        const bool withDiagram = std::string(fallback) != "none";
        EXPECT_EQ(folder.read("TervanilOB/set.htm").find("This file holds 3 games") !=
                      std::string::npos,
                  withDiagram)
            << fallback;
    }
}

// stderr on a terminal: the progress line, rewritten in place.
TEST_F(SiteTree, ShowsProgressOnATerminal) {
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        if (::chdir(tree.root().c_str()) != 0)
            ::_exit(127);
        ::execl(TERVANIL_CLI_PATH, "tervanil-cli", "-C", "src", "--site", "out", nullptr);
        ::_exit(127);
    }
    std::string shown;
    char buffer[4096];
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(got));
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(shown.find("\r\033[K5 of 5 pages"), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with("\r\033[K")) << "the line is cleared at the end";
}

} // namespace
