// The registry a signal handler empties: what is noted is removed, what was
// forgotten stays.

#include "tervanil/exceptions.h"
#include "files/file_access.h"
#include "temp_folder.h"
#include "files/temporary_files.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tervanil {
namespace {

using testing_support::TempFolder;

TEST(TemporaryFiles, RemovesWhatIsNotedAndNotForgotten) {
    TempFolder folder;
    folder.write("noted", "x");
    folder.write("forgotten", "x");
    const int noted = noteTemporaryFile(folder.path("noted").c_str());
    const int forgotten = noteTemporaryFile(folder.path("forgotten").c_str());
    ASSERT_GE(noted, 0);
    ASSERT_GE(forgotten, 0);
    forgetTemporaryFile(forgotten);
    removeTemporaryFiles();
    detail::allowTemporaryFilesAgain();
    EXPECT_EQ(folder.names(), std::vector<std::string>{"forgotten"});
    forgetTemporaryFile(noted);
}

TEST(TemporaryFiles, TooLongAPathIsRefused) {
    EXPECT_EQ(noteTemporaryFile(std::string(5000, 'x').c_str()), -1);
    forgetTemporaryFile(-1);
}

// Where the file system has no files without a name, a writer in flight
// is known by its temporary file until it commits or is dropped.
TEST(TemporaryFiles, AtomicWriterNotesItsFileUntilDone) {
    detail::useFileLinking(detail::FileLinking::NamedFilesOnly);
    TempFolder folder;
    {
        AtomicFileWriter inFlight(folder.path("page.htm"), "page.htm");
        inFlight.write("half");
        ASSERT_EQ(folder.names().size(), 1u);
        removeTemporaryFiles();
        EXPECT_EQ(folder.names(), std::vector<std::string>{});
        // Once the files are being removed, the process is ending: no file
        // may be created behind the removal's back.
        EXPECT_THROW(AtomicFileWriter(folder.path("late.htm"), "late.htm"), EFCreateError);
        EXPECT_EQ(folder.names(), std::vector<std::string>{});
        detail::allowTemporaryFilesAgain();
    }
    AtomicFileWriter committed(folder.path("page.htm"), "page.htm");
    committed.write("whole");
    committed.commit();
    removeTemporaryFiles();
    detail::allowTemporaryFilesAgain();
    detail::useFileLinking(detail::FileLinking::ByDescriptor);
    EXPECT_EQ(folder.read("page.htm"), "whole");
}

// The writer gathers small writes and sends large ones out in whole pieces of
// the file, keeping what is left past the last one for the next: every byte
// comes out once, in order, whatever sizes the writes have.
TEST(AtomicWriter, WritesOfAnySizeComeOutInOrder) {
    const size_t sizes[] = {1, 65534, 1, 0, 1, 200000, 3, 65536, 131071, 70000, 7};
    std::string expected;
    TempFolder folder;
    AtomicFileWriter file(folder.path("page.htm"), "page.htm");
    for (size_t size : sizes) {
        std::string bytes(size, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>('a' + expected.size() * 7 % 26 + (&byte - bytes.data()) % 5);
        file.write(bytes);
        expected += bytes;
    }
    file.commit();
    const std::string written = folder.read("page.htm");
    ASSERT_EQ(written.size(), expected.size());
    const auto differing = std::mismatch(written.begin(), written.end(), expected.begin());
    EXPECT_EQ(differing.first, written.end())
        << "first difference at byte " << differing.first - written.begin();
}

// A file without a name shows nowhere until its commit: a new page is linked
// into place, an existing one replaced whole, and a writer dropped or ended by
// a signal's removal leaves nothing.
class AnonymousFile : public testing::TestWithParam<detail::FileLinking> {
  protected:
    void SetUp() override { detail::useFileLinking(GetParam()); }
    void TearDown() override { detail::useFileLinking(detail::FileLinking::ByDescriptor); }
};

TEST_P(AnonymousFile, ShowsOnlyOnceCommitted) {
    TempFolder folder;
    folder.write("old.htm", "old");
    {
        AtomicFileWriter dropped(folder.path("new.htm"), "new.htm");
        dropped.write("half");
        dropped.finishWriting();
        removeTemporaryFiles();
        detail::allowTemporaryFilesAgain();
        EXPECT_EQ(folder.names(), std::vector<std::string>{"old.htm"});
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"old.htm"});
    AtomicFileWriter fresh(folder.path("new.htm"), "new.htm");
    AtomicFileWriter replacing(folder.path("old.htm"), "old.htm");
    fresh.write("new");
    replacing.write("replaced");
    fresh.commit();
    replacing.commit();
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"new.htm", "old.htm"}));
    EXPECT_EQ(folder.read("new.htm"), "new");
    EXPECT_EQ(folder.read("old.htm"), "replaced");
}

INSTANTIATE_TEST_SUITE_P(Linked, AnonymousFile,
                         testing::Values(detail::FileLinking::ByDescriptor,
                                         detail::FileLinking::ThroughProc),
                         [](const auto& info) {
                             return info.param == detail::FileLinking::ByDescriptor ? "ByDescriptor"
                                                                                    : "ThroughProc";
                         });

} // namespace
} // namespace tervanil
