#pragma once
// A file rewritten only where its bytes change: what is written is compared,
// as it streams, with the file already in the target's place, and nothing is
// written while the two agree. An unchanged file keeps its inode and times,
// so that a copy by time or a second run sends nothing again.

#include "files/file_access.h"

#include <optional>
#include <string>
#include <string_view>

namespace tervanil {

class ChangedFileWriter {
  public:
    /// `path` may name an existing file, or none; anything there but a regular
    /// file (a folder, a link) counts as different and is replaced.
    ChangedFileWriter(std::string path, std::string displayName);
    ~ChangedFileWriter();
    ChangedFileWriter(ChangedFileWriter&& other) noexcept;
    ChangedFileWriter& operator=(ChangedFileWriter&&) = delete;
    ChangedFileWriter(const ChangedFileWriter&) = delete;
    ChangedFileWriter& operator=(const ChangedFileWriter&) = delete;

    /// Throws EFCreateError or EWriteError as AtomicFileWriter does, once the
    /// bytes part from the existing file's.
    void write(std::string_view bytes);
    /// The file to commit when its bytes differ from the existing file's (it
    /// is written whole and waits for its commit); nothing when they agree.
    std::optional<AtomicFileWriter> finish();

  private:
    bool existingContinuesWith(std::string_view bytes);
    void part();

    std::string m_path;
    std::string m_displayName;
    int m_existing = -1; // the file in place, while it agrees with what was written
    size_t m_agreed = 0; // bytes written so far, all equal to the existing file's
    std::optional<AtomicFileWriter> m_file;
};

} // namespace tervanil
