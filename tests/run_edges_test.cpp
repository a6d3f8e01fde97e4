// The edges of a run: sources whose pages would share a name, and a record
// that grows while it is read.

#include "files/file_access.h"
#include "page/page.h"
#include "run/conversion_run.h"
#include "tervanil/exceptions.h"

#include "expect_throw.h"
#include "temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tervanil {
namespace {

using testing_support::TempFolder;

TEST(PageNames, SourcesOfOnePageNameFailNamingTheFirstTwoListed) {
    struct Case {
        std::vector<std::string> sources;
        std::string message; // empty: no clash
    };
    const std::vector<Case> cases{
        {{"a.SGF", "a.sgf"}, "ﾌｧｲﾙ a.SGF と a.sgf のﾍﾟｰｼﾞはどちらも a.htm です"},
        {{"b.sgf", "x.SGF", "X.sgf", "x.Sgf", "x.sgf"},
         "ﾌｧｲﾙ x.SGF と x.Sgf のﾍﾟｰｼﾞはどちらも x.htm です"},
        {{"a.sgf", "A.sgf", "a.sgf.sgf", "asgf.sgf"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sources.size());
        if (c.message.empty())
            EXPECT_NO_THROW(checkDistinctPageNames(c.sources));
        else
            EXPECT_THROW_MSG(checkDistinctPageNames(c.sources), EPageNameClash, c.message);
    }
}

// The clash is found before the output folder is made or any page written.
TEST(PageNames, RunWritesNothingWhenTwoPagesWouldShareAName) {
    TempFolder folder;
    for (const char* name : {"a.sgf", "a.SGF", "b.sgf"})
        folder.write(name, "(;GM[1];B[aa])");
    EXPECT_THROW_MSG(RunConversion(folder.root(), ScanSources(folder.root()), {}), EPageNameClash,
                     "ﾌｧｲﾙ a.SGF と a.sgf のﾍﾟｰｼﾞはどちらも a.htm です");
    EXPECT_FALSE(folder.exists("TervanilOB"));
}

void append(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

TEST(GrowingRecord, ReaderStopsAtTheSizeAtOpen) {
    TempFolder folder;
    folder.write("a.sgf", std::string(300 * 1024, 'x'));
    RegularFileReader reader(folder.path("a.sgf"));
    ASSERT_TRUE(reader.isOpen());
    append(folder.path("a.sgf"), std::string(100 * 1024, 'y'));
    std::string chunk(64 * 1024, '\0');
    size_t total = 0;
    while (const std::optional<size_t> got = reader.read(chunk.data(), chunk.size())) {
        if (*got == 0)
            break;
        EXPECT_EQ(chunk.substr(0, *got).find('y'), std::string::npos);
        total += *got;
    }
    EXPECT_EQ(total, 300u * 1024);
}

// Appends to the record each time the page takes some of its bytes, as a
// program that writes the record meanwhile would; it gives up after 64 MB, so
// that a run that reads on ends all the same.
class AppendingAddOns : public PageAddOns {
  public:
    explicit AppendingAddOns(std::string path) : m_path(std::move(path)) {}
    void recordBytes(std::string_view) override {
        if (m_appended >= 64 << 20)
            return;
        const std::string more(1 << 20, ';');
        append(m_path, more);
        m_appended += more.size();
    }

  private:
    std::string m_path;
    size_t m_appended = 0;
};

// The page is that of the record as it was when the run opened it.
TEST(GrowingRecord, PageHoldsTheRecordAsOpened) {
    std::string record = "(;GM[1]";
    while (record.size() < 1024 * 1024)
        record += ";B[aa];W[bb]";
    record += ")";
    TempFolder growing, still;
    growing.write("a.sgf", record);
    still.write("a.sgf", record);
    runConversionWithAddOns(growing.root(), {"a.sgf"}, {}, nullptr, [&](const std::string& name) {
        return std::make_unique<AppendingAddOns>(growing.path(name));
    });
    RunConversion(still.root(), {"a.sgf"}, {});
    EXPECT_GT(std::filesystem::file_size(growing.path("a.sgf")), record.size());
    const std::string page = growing.read("TervanilOB/a.htm");
    EXPECT_EQ(page.size(), still.read("TervanilOB/a.htm").size());
    EXPECT_TRUE(page == still.read("TervanilOB/a.htm"));
}

} // namespace
} // namespace tervanil
