#include "page/page_fallback.h"

#include "files/file_access.h"
#include "page/diagram.h"
#include "page/record_charset.h"
#include "text/charset_detect.h"
#include "text/charset_names.h"
#include "text/utf8.h"

namespace tervanil {

FallbackAddOns::FallbackAddOns(std::string sourcePath, std::string sourceName, Fallback fallback,
                               bool readCard, bool problem, std::optional<SiteLinks> site)
    : m_sourcePath(std::move(sourcePath)), m_sourceName(std::move(sourceName)),
      m_fallback(fallback), m_readCard(readCard), m_problem(problem), m_site(std::move(site)) {}

void FallbackAddOns::recordStarts(CodePage readIn, std::string_view namedCharset) {
    m_readIn = readIn;
    m_namesUtf8 = namesUtf8(namedCharset);
    // A record that names no set this system knows is looked at for one; the
    // card then reads a Shift-JIS record by its characters.
    if (readIn == CodePage::SingleByte && !codePageNamed(namedCharset))
        m_foundCharset = foundCharsetOfFile(m_sourcePath);
    const CodePage cardsIn = m_foundCharset == "CP932" ? CodePage::ShiftJis : readIn;
    m_reader.emplace(cardsIn, m_problem);
    m_games.emplace(cardsIn, m_readCard);
}

void FallbackAddOns::recordBytes(std::string_view bytes) {
    if (m_reader)
        m_reader->feed(bytes);
    if (m_games)
        m_games->feed(bytes);
}

void FallbackAddOns::recordEnds() {
    if (m_reader)
        m_reader->finish();
    if (m_games)
        m_games->finish();
}

std::string FallbackAddOns::headLines() {
    if (m_fallback == Fallback::None)
        return {};
    // A set that could not be told is named UTF-8: the browser then shows
    // what is UTF-8 and marks the rest with U+FFFD.
    if (m_foundCharset)
        return fallbackHeadLines(
            htmlCharsetName(m_foundCharset->empty() ? "UTF-8" : *m_foundCharset));
    // A single-byte record whose CA names a set other than UTF-8 (ASCII, an
    // ISO-8859 one) is named UTF-8 where its bytes are: the head goes out
    // before them, so the source is read for it first.
    const bool validUtf8 =
        m_readIn == CodePage::SingleByte && !m_namesUtf8 && sourceIsUtf8(m_sourcePath);
    return fallbackHeadLines(m_readIn, m_namesUtf8, validUtf8);
}

std::string FallbackAddOns::blockBeforeAppletEnd() {
    if (!m_reader)
        return {};
    return fallbackBlock(*m_reader, m_sourceName, m_fallback, m_games ? m_games->count() : 1,
                         m_site ? &*m_site : nullptr);
}

void FallbackAddOns::completeReport(PageReport& report) {
    if (m_games)
        report.games = m_games->count();
    if (m_readCard && m_reader) {
        report.card = m_reader->card();
        report.laterCards = m_games->takeLaterCards();
    }
    report.foundCharset = m_foundCharset;
}

PageAddOnsFactory pageAddOns(const std::filesystem::path& folder, const ConversionOptions& options,
                             bool readCards) {
    if (options.fallback == Fallback::None && !readCards)
        return {};
    return [folder, fallback = options.fallback, readCards,
            problem = options.askstyle](const std::string& sourceName) {
        return std::make_unique<FallbackAddOns>((folder / sourceName).native(), sourceName,
                                                fallback, readCards, problem);
    };
}

bool sourceIsUtf8(const std::string& sourcePath) {
    Utf8Validator utf8;
    return readRecordOfFile(sourcePath, readChunkSize,
                            [&utf8](std::string_view record) {
                                utf8.feed(record);
                                return !utf8.broken();
                            }) &&
           utf8.valid();
}

} // namespace tervanil
