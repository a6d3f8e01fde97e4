#include "files/file_access.h"

#include "files/temporary_files.h"
#include "tervanil/exceptions.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace tervanil {
namespace {

// Writes `first`, then `second`, in one call where the system takes both.
bool writeAll(int fd, std::string_view first, std::string_view second = {}) {
    while (!first.empty() || !second.empty()) {
        const iovec pieces[2] = {{const_cast<char*>(first.data()), first.size()},
                                 {const_cast<char*>(second.data()), second.size()}};
        const ssize_t written = ::writev(fd, pieces, 2);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        const auto taken = static_cast<size_t>(written);
        const size_t fromFirst = std::min(taken, first.size());
        first.remove_prefix(fromFirst);
        second.remove_prefix(taken - fromFirst);
    }
    return true;
}

// The folder of `path` with its "/", empty for a name alone.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::atomic<detail::FileLinking> fileLinking{detail::FileLinking::ByDescriptor};

// A file without a name in the target's folder, where the file system has
// them: it becomes visible only once linked into place, whole, and vanishes
// by itself when the process ends before that. -1 where there are none.
int openAnonymousBeside(const std::string& path) {
    if (fileLinking == detail::FileLinking::NamedFilesOnly)
        return -1;
    const std::string folder = folderOf(path);
    return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// Links the anonymous file `fd` to `path`; false (errno set) when that fails,
// for one because `path` exists. By the descriptor itself where the process
// may (it takes a privilege), else through /proc, which needs none.
bool linkAnonymous(int fd, const std::string& path) {
    if (fileLinking == detail::FileLinking::ByDescriptor) {
        if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != EPERM && errno != ENOENT && errno != EINVAL)
            return false;
        fileLinking = detail::FileLinking::ThroughProc;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Makes a file of a fresh temporary name beside `path`, one whose name does not
// grow with the target's, by `make` (false, errno set, when that fails). The
// name is noted for removal by a signal before the file is made; `ticket` is
// its note.
template <class Make>
bool makeTemporaryBeside(const std::string& path, std::string& temporaryPath, int& ticket,
                         const Make& make) {
    static const std::string process = std::to_string(::getpid());
    // Pages are prepared on a worker thread while others are committed.
    static std::atomic<unsigned long> counter{0};
    const std::string folder = folderOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = folder + ".tervanil-" + process + "-" + std::to_string(++counter) + ".tmp";
        ticket = beginTemporaryCreation(temporaryPath.c_str());
        if (ticket == endingTicket) {
            errno = EINTR;
            return false;
        }
        const bool made = make(temporaryPath.c_str());
        const int error = errno;
        endTemporaryCreation();
        if (!made) {
            forgetTemporaryFile(ticket);
            ticket = -1;
        }
        errno = error;
        if (made || error != EEXIST)
            return made;
    }
    return false;
}

int createTemporaryBeside(const std::string& path, std::string& temporaryPath, int& ticket) {
    int fd = -1;
    makeTemporaryBeside(path, temporaryPath, ticket, [&fd](const char* name) {
        fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return fd >= 0;
    });
    return fd;
}

bool linkTemporaryBeside(int fd, const std::string& path, std::string& temporaryPath, int& ticket) {
    return makeTemporaryBeside(path, temporaryPath, ticket,
                               [fd](const char* name) { return linkAnonymous(fd, name); });
}

// A file is written in pieces that start and end at multiples of this many
// bytes, but for its last: the system's cache takes them in large blocks, which
// costs less than pages one by one.
constexpr size_t writePiece = 64 * 1024;

} // namespace

RegularFileReader::RegularFileReader(const std::string& path) {
    // O_NONBLOCK has no effect on the reads of a regular file.
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    struct stat status {};
    const bool statted = ::fstat(m_fd, &status) == 0;
    if (!statted || !S_ISREG(status.st_mode)) {
        m_error = !statted ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_sizeAtOpen = static_cast<size_t>(status.st_size);
    m_left = m_sizeAtOpen;
}

RegularFileReader::RegularFileReader(RegularFileReader&& other) noexcept
    : m_fd(other.m_fd), m_error(other.m_error), m_sizeAtOpen(other.m_sizeAtOpen),
      m_left(other.m_left), m_atEnd(other.m_atEnd) {
    other.m_fd = -1;
}

RegularFileReader::~RegularFileReader() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<size_t> RegularFileReader::read(char* data, size_t size) {
    if (m_fd < 0)
        return std::nullopt;
    if (m_atEnd || size == 0)
        return 0;
    // Where there is room, one byte more than is left is asked for: the read
    // at the end then comes back short, and a file that fails to read says
    // so even where it had no size at open (as the files of /proc).
    size = std::min(size, m_left + 1);
    size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::read(m_fd, data + filled, size - filled);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return std::nullopt;
        }
        if (got == 0) {
            m_atEnd = true;
            break;
        }
        filled += static_cast<size_t>(got);
        // A regular file reads short only at its end: no need to ask again.
        if (filled < size) {
            m_atEnd = true;
            break;
        }
    }
    // What was appended since the open is not the record's.
    if (filled > m_left) {
        filled = m_left;
        m_atEnd = true;
    }
    m_left -= filled;
    return filled;
}

AtomicFileWriter::AtomicFileWriter(const std::string& path, std::string_view displayName)
    : m_path(path), m_displayName(displayName) {
    m_fd = openAnonymousBeside(path);
    if (m_fd >= 0) {
        m_anonymous = true;
        return;
    }
    // Where the file system has no anonymous files, or refuses them for a
    // reason the named file then reports, a named temporary file.
    m_fd = createTemporaryBeside(path, m_temporaryPath, m_ticket);
    if (m_fd < 0)
        throw EFCreateError(displayName, errno);
    m_temporaryExists = true;
}

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : m_path(std::move(other.m_path)), m_displayName(std::move(other.m_displayName)),
      m_temporaryPath(std::move(other.m_temporaryPath)), m_pending(std::move(other.m_pending)),
      m_fd(other.m_fd), m_anonymous(other.m_anonymous), m_temporaryExists(other.m_temporaryExists),
      m_ticket(other.m_ticket) {
    other.m_fd = -1;
    other.m_temporaryExists = false;
    other.m_ticket = -1;
}

AtomicFileWriter::~AtomicFileWriter() {
    removeTemporary();
}

void AtomicFileWriter::removeTemporary() noexcept {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_temporaryExists) {
        ::unlink(m_temporaryPath.c_str());
        m_temporaryExists = false;
    }
    forgetTemporaryFile(m_ticket);
    m_ticket = -1;
}

void AtomicFileWriter::write(std::string_view bytes) {
    // Bytes are gathered up to a piece, so that a small page goes out in one
    // write; of a large run of bytes, only what is left past the last whole
    // piece is copied, to go out with the next.
    const size_t gathered = m_pending.size() + bytes.size();
    if (gathered < writePiece) {
        m_pending.append(bytes);
        return;
    }
    const size_t direct = gathered / writePiece * writePiece - m_pending.size();
    if (!writeAll(m_fd, m_pending, bytes.substr(0, direct)))
        throw EWriteError(m_displayName, errno);
    m_pending.assign(bytes.substr(direct));
}

void AtomicFileWriter::flush() {
    if (!writeAll(m_fd, m_pending))
        throw EWriteError(m_displayName, errno);
    m_pending.clear();
}

void AtomicFileWriter::finishWriting() {
    if (m_fd < 0)
        return;
    try {
        flush();
    } catch (...) {
        removeTemporary();
        throw;
    }
    m_pending = std::string();
    if (m_anonymous)
        return; // linked into place by its descriptor, so still open
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        removeTemporary();
        throw EWriteError(m_displayName, error);
    }
}

void AtomicFileWriter::commit() {
    finishWriting();
    if (m_anonymous)
        return commitAnonymous();
    renameIntoPlace();
}

void AtomicFileWriter::renameIntoPlace() {
    if (::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) {
        const int error = errno;
        removeTemporary();
        throw EFCreateError(m_displayName, error);
    }
    m_temporaryExists = false;
    forgetTemporaryFile(m_ticket);
    m_ticket = -1;
}

// A new target takes the file's link at once. An existing one is replaced by
// a rename, so that it stays whole until then: the file gets a temporary name
// first.
void AtomicFileWriter::commitAnonymous() {
    const int fd = m_fd;
    m_fd = -1;
    if (linkAnonymous(fd, m_path)) {
        if (::close(fd) != 0) {
            const int error = errno;
            ::unlink(m_path.c_str()); // it was new: nothing older is lost
            throw EWriteError(m_displayName, error);
        }
        return;
    }
    const bool linked = linkTemporaryBeside(fd, m_path, m_temporaryPath, m_ticket);
    const int linkError = errno;
    m_temporaryExists = linked;
    if (::close(fd) != 0 && linked) {
        const int error = errno;
        removeTemporary();
        throw EWriteError(m_displayName, error);
    }
    if (!linked)
        throw EFCreateError(m_displayName, linkError);
    renameIntoPlace();
}

void makeFolder(const std::string& path, std::string_view displayName) {
    if (::mkdir(path.c_str(), 0777) == 0)
        return;
    const int error = errno;
    struct stat status {};
    if (error == EEXIST && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return;
    throw EFCreateError(displayName, error);
}

namespace detail {
void useFileLinking(FileLinking linking) noexcept {
    fileLinking = linking;
}
} // namespace detail

} // namespace tervanil
