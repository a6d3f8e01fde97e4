#pragma once
// File access of the engine: records are read from regular files only, pages
// are written whole or not at all.

#include <optional>
#include <string>
#include <string_view>

namespace tervanil {

/// The most bytes of a source file read at a time, by the run, the record
/// buffer's load and the look at a source's bytes for its page's charset.
inline constexpr size_t readChunkSize = 256 * 1024;

/// A regular file opened for reading in chunks. Opened without blocking, so
/// that a FIFO put in a record's place cannot hang a run; anything but a
/// regular file is refused.
class RegularFileReader {
  public:
    explicit RegularFileReader(const std::string& path);
    ~RegularFileReader();
    RegularFileReader(RegularFileReader&& other) noexcept;
    RegularFileReader& operator=(RegularFileReader&&) = delete;
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    /// Whether the file is open and is a regular file.
    bool isOpen() const noexcept { return m_fd >= 0; }
    /// The size the file had when it was opened.
    size_t sizeAtOpen() const noexcept { return m_sizeAtOpen; }
    /// Reads up to `size` bytes into `data`: the count read, 0 at the end of
    /// the file, nothing when the read fails. The file ends where it ended when
    /// it was opened: what another program appends meanwhile is not read, so
    /// that a record fed without end still makes a page of bounded size.
    std::optional<size_t> read(char* data, size_t size);
    /// The errno of the failed open or read; 0 where the system gave none.
    int error() const noexcept { return m_error; }

  private:
    int m_fd = -1;
    int m_error = 0;
    size_t m_sizeAtOpen = 0;
    size_t m_left = 0; // of the size at open, not yet read
    bool m_atEnd = false;
};

/// Makes the folder `path`, or takes it as it is where it is a folder already
/// (a link to one included). Throws EFCreateError naming `displayName`, with
/// the system's reason for the mkdir, where it can be neither: a read-only
/// file system, no permission, a file or a dangling link in its place (EEXIST).
void makeFolder(const std::string& path, std::string_view displayName);

/// A file written whole or not at all. Bytes go to a file without a name in the
/// target's folder, where the file system has them, which `commit` links into
/// place (through a temporary name and a rename where the target exists);
/// elsewhere to a temporary file beside the target, whose name does not grow
/// with the target's, which `commit` renames over the target. Destroyed
/// without a commit, it leaves no file, so an existing target stays as it was.
class AtomicFileWriter {
  public:
    /// Throws EFCreateError (naming `displayName`) when the file cannot be created.
    AtomicFileWriter(const std::string& path, std::string_view displayName);
    ~AtomicFileWriter();
    AtomicFileWriter(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter& operator=(AtomicFileWriter&&) = delete;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    /// Writes are gathered into pieces of the file's own, and large ones go
    /// out without a copy, but for what is left past their last whole piece.
    /// Throws EWriteError when not all bytes could be written.
    void write(std::string_view bytes);
    /// Writes what is gathered; the file then waits for its commit (a named
    /// temporary file is closed). Throws EWriteError; the file is then removed.
    void finishWriting();
    /// Finishes writing, then puts the file in the target's place. Throws
    /// EWriteError, or EFCreateError when the target cannot be replaced.
    void commit();

  private:
    void flush();
    void commitAnonymous();
    void renameIntoPlace();
    void removeTemporary() noexcept;

    std::string m_path;
    std::string m_displayName;
    std::string m_temporaryPath;
    std::string m_pending;
    int m_fd = -1;
    bool m_anonymous = false; // a file without a name until its commit
    bool m_temporaryExists = false;
    int m_ticket = -1; // in the registry of temporary files a signal removes
};

namespace detail {
/// How writers put pages in place: files without a name linked by their
/// descriptor where the process may (it falls back by itself), or through
/// /proc, or named temporary files only, as file systems without anonymous
/// files get. For the tests, to reach each way on any machine.
enum class FileLinking { ByDescriptor, ThroughProc, NamedFilesOnly };
void useFileLinking(FileLinking linking) noexcept;
} // namespace detail

} // namespace tervanil
