#include "page/record_charset.h"

#include "files/file_access.h"
#include "text/charset_detect.h"
#include "text/typed_text.h"
#include "text/utf8.h"

#include <algorithm>

namespace tervanil {

std::string foundCharsetOfFile(const std::string& sourcePath) {
    RegularFileReader source(sourcePath);
    if (!source.isOpen())
        return {};
    constexpr size_t chunkSize = 256 * 1024;
    std::string chunk(std::min(chunkSize, source.sizeAtOpen() + 1), '\0');
    Utf8Validator utf8;
    CharsetGuesser guesser;
    for (;;) {
        const std::optional<size_t> got = source.read(chunk.data(), chunk.size());
        if (!got || *got == 0)
            break;
        const std::string_view bytes(chunk.data(), *got);
        const size_t nul = bytes.find('\0');
        const std::string_view record = bytes.substr(0, nul);
        utf8.feed(record);
        guesser.feed(record);
        if (nul != std::string_view::npos || (utf8.broken() && guesser.full()))
            break;
    }
    if (utf8.valid())
        return "UTF-8";
    const std::string guess = guesser.guess();
    return guess == "UTF-8" ? std::string() : guess;
}

std::string textCharset(const PageReport& report) {
    if (report.foundCharset)
        return report.foundCharset->empty() ? "UTF-8" : *report.foundCharset;
    return recordCharset(report.namedCharset, report.readIn);
}

} // namespace tervanil
