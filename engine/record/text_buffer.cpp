/*
 * Loads a work text from a file or a byte range by pushing the bytes through a NulCut, then a
 * LineBreakNormaliser, into a StringSink, and builds or saves it line by line. A load assigns
 * `m_text` only at its end, so a load that throws leaves the previous text in place.
 */
#include "record/text_buffer.h"

#include "files/file_access.h"
#include "record/load_stages.h"
#include "tervanil/exceptions.h"

#include <memory>
#include <new>
#include <stdexcept>

namespace tervanil {

void TextBuffer::loadFromFile(const std::string& path, std::string_view displayName,
                              CodePage codePage) {
    try {
        RegularFileReader file(path);
        if (!file.isOpen())
            throw EFOpenError(displayName, file.error());
        StringSink text;
        // Reserving the file's size at open lets the normalised text grow mostly without
        // reallocating.
        text.text().reserve(file.sizeAtOpen());
        LineBreakNormaliser normaliser(codePage, text);
        NulCut cut(normaliser);
        const std::unique_ptr<char[]> chunk(new char[readChunkSize]);
        for (;;) {
            const std::optional<size_t> got = file.read(chunk.get(), readChunkSize);
            if (!got)
                throw EFOpenError(displayName, file.error());
            // A read of zero bytes is the file's end; once the cut reports true, nothing more is
            // read.
            if (*got == 0 || cut.cut())
                break;
            cut.feed(std::string_view(chunk.get(), *got));
        }
        cut.finish();
        m_text = std::move(text.text());
    } catch (const std::bad_alloc&) {
        throw EInvalidOperation();
    } catch (const std::length_error&) {
        throw EInvalidOperation();
    }
}

void TextBuffer::loadFromBytes(std::string_view bytes, CodePage codePage) {
    StringSink text;
    text.text().reserve(bytes.size());
    LineBreakNormaliser normaliser(codePage, text);
    NulCut cut(normaliser);
    cut.feed(bytes);
    cut.finish();
    m_text = std::move(text.text());
}

void TextBuffer::clear() noexcept {
    m_text.clear();
}

bool TextBuffer::endsWithLineBreak() const noexcept {
    return m_text.empty() || m_text.ends_with("\r\n");
}

void TextBuffer::addLine(std::string_view line) {
    // With text "a", adding "b" gives "a\r\nb", which has no trailing break; adding "c" next gives
    // "a\r\nb\r\nc".
    if (endsWithLineBreak())
        m_text.append(line).append("\r\n");
    else
        m_text.append("\r\n").append(line);
}

void TextBuffer::addLine(std::string&& line) {
    // For empty text, the line is moved in rather than copied, with the same result as the
    // string_view overload.
    if (m_text.empty()) {
        m_text = std::move(line);
        m_text += "\r\n";
    } else {
        addLine(std::string_view(line));
    }
}

void TextBuffer::saveToFile(const std::string& path, std::string_view displayName) const {
    AtomicFileWriter file(path, displayName);
    file.write(m_text);
    file.commit();
}

} // namespace tervanil
