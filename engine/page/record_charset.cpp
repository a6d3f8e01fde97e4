/*
 * Reads a source file's record, up to its first NUL, and tells its character set: valid UTF-8
 * first, else the guesser's pick. A report's text set falls back on its CA or code page.
 */
#include "page/record_charset.h"

#include "files/file_access.h"
#include "text/charset_detect.h"
#include "text/typed_text.h"
#include "text/utf8.h"

#include <algorithm>

namespace tervanil {

bool readRecordOfFile(const std::string& sourcePath, size_t chunkSize,
                      const std::function<bool(std::string_view)>& take) {
    RegularFileReader source(sourcePath);
    if (!source.isOpen())
        return false;
    // At least one byte even for an empty file, so a read of zero bytes marks the end.
    std::string chunk(std::min(chunkSize, source.sizeAtOpen() + 1), '\0');
    for (;;) {
        const std::optional<size_t> got = source.read(chunk.data(), chunk.size());
        if (!got)
            return false;
        if (*got == 0)
            return true;
        const std::string_view bytes(chunk.data(), *got);
        const size_t nul = bytes.find('\0');
        // Success both when `take` declines and after the chunk holding a NUL.
        if (!take(bytes.substr(0, nul)) || nul != std::string_view::npos)
            return true;
    }
}

std::string foundCharsetOfFile(const std::string& sourcePath) {
    Utf8Validator utf8;
    CharsetGuesser guesser;
    const bool read = readRecordOfFile(sourcePath, 256 * 1024, [&](std::string_view record) {
        utf8.feed(record);
        guesser.feed(record);
        // Goes on until the bytes are known not to be UTF-8 and the guesser is full.
        return !(utf8.broken() && guesser.full());
    });
    if (!read)
        return {};
    if (utf8.valid())
        return "UTF-8";
    const std::string guess = guesser.guess();
    // A UTF-8 guess for bytes that failed validation counts as none told.
    return guess == "UTF-8" ? std::string() : guess;
}

std::string textCharset(const PageReport& report) {
    if (report.foundCharset)
        return report.foundCharset->empty() ? "UTF-8" : *report.foundCharset;
    return recordCharset(report.namedCharset, report.readIn);
}

} // namespace tervanil
