#include "files/changed_file.h"

#include "tervanil/exceptions.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tervanil {
namespace {

constexpr size_t compareChunk = 64 * 1024;

// Reads up to `size` bytes at `offset`; fewer only at the end of the file or
// on a failure, which counts as a difference.
size_t readAt(int fd, char* data, size_t size, off_t offset) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    return got;
}

} // namespace

ChangedFileWriter::ChangedFileWriter(std::string path, std::string displayName)
    : m_path(std::move(path)), m_displayName(std::move(displayName)) {
    m_existing = ::open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (m_existing >= 0 && (::fstat(m_existing, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(m_existing);
        m_existing = -1;
    }
}

ChangedFileWriter::~ChangedFileWriter() {
    if (m_existing >= 0)
        ::close(m_existing);
}

ChangedFileWriter::ChangedFileWriter(ChangedFileWriter&& other) noexcept
    : m_path(std::move(other.m_path)), m_displayName(std::move(other.m_displayName)),
      m_existing(other.m_existing), m_agreed(other.m_agreed), m_file(std::move(other.m_file)) {
    other.m_existing = -1;
}

bool ChangedFileWriter::existingContinuesWith(std::string_view bytes) {
    const std::unique_ptr<char[]> chunk(new char[std::min(compareChunk, bytes.size())]);
    for (size_t at = 0; at < bytes.size();) {
        const size_t size = std::min(compareChunk, bytes.size() - at);
        const size_t got = readAt(m_existing, chunk.get(), size, static_cast<off_t>(m_agreed + at));
        if (got != size || std::memcmp(chunk.get(), bytes.data() + at, size) != 0)
            return false;
        at += size;
    }
    return true;
}

// The bytes part from the existing file's: the new file begins with those
// that agreed, taken back from the existing file.
void ChangedFileWriter::part() {
    m_file.emplace(m_path, m_displayName);
    if (m_existing < 0)
        return;
    const std::unique_ptr<char[]> chunk(new char[compareChunk]);
    for (size_t at = 0; at < m_agreed;) {
        const size_t size = std::min(compareChunk, m_agreed - at);
        if (readAt(m_existing, chunk.get(), size, static_cast<off_t>(at)) != size)
            throw EWriteError(m_displayName, errno != 0 ? errno : EIO);
        m_file->write(std::string_view(chunk.get(), size));
        at += size;
    }
    ::close(m_existing);
    m_existing = -1;
}

void ChangedFileWriter::write(std::string_view bytes) {
    if (bytes.empty())
        return;
    if (!m_file) {
        if (m_existing >= 0 && existingContinuesWith(bytes)) {
            m_agreed += bytes.size();
            return;
        }
        part();
    }
    m_file->write(bytes);
}

std::optional<AtomicFileWriter> ChangedFileWriter::finish() {
    if (!m_file) {
        char extra = 0;
        if (m_existing >= 0 && readAt(m_existing, &extra, 1, static_cast<off_t>(m_agreed)) == 0) {
            ::close(m_existing);
            m_existing = -1;
            return std::nullopt;
        }
        part();
    }
    m_file->finishWriting();
    std::optional<AtomicFileWriter> file = std::move(m_file);
    m_file.reset();
    return file;
}

} // namespace tervanil
