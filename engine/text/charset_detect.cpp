/*
 * Guesses a text's character set with uchardet, maps the guess to the names iconv and HTML pages
 * use, and converts text to UTF-8 for display. A CharsetGuesser owns its detector from
 * construction to destruction; it is fed bytes in order, then asked through guess, which ends the
 * detector's input. One table of known sets links uchardet's names to iconv's in guess, and
 * iconv's to HTML's in htmlCharsetName, so every name guess returns is one htmlCharsetName maps.
 */
#include "text/charset_detect.h"

#include "text/ascii.h"
#include "text/charset_names.h"
#include "text/typed_text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <uchardet/uchardet.h>

namespace tervanil {
namespace {

// The sets uchardet may answer that extend ASCII and that browsers read: as
// uchardet names them, as iconv reads them, and as a page's META names them.
struct KnownSet {
    std::string_view guessed, iconv, html;
};
// Searched in order with case ignored, and the first match wins; both Korean names read as CP949,
// whose HTML name is EUC-KR.
constexpr std::array knownSets{
    KnownSet{"SHIFT_JIS", "CP932", "Shift_JIS"},
    KnownSet{"EUC-JP", "EUC-JP", "EUC-JP"},
    KnownSet{"GB18030", "GB18030", "GB18030"},
    KnownSet{"BIG5", "BIG5", "Big5"},
    // EUC-KR as Windows extends it, which browsers read for both names.
    KnownSet{"UHC", "CP949", "EUC-KR"},
    KnownSet{"EUC-KR", "CP949", "EUC-KR"},
    KnownSet{"KOI8-R", "KOI8-R", "KOI8-R"},
    KnownSet{"KOI8-U", "KOI8-U", "KOI8-U"},
    KnownSet{"IBM866", "IBM866", "IBM866"},
    KnownSet{"MAC-CYRILLIC", "MAC-CYRILLIC", "x-mac-cyrillic"},
    KnownSet{"TIS-620", "TIS-620", "TIS-620"},
    KnownSet{"UTF-8", "UTF-8", "UTF-8"},
};

// ISO-8859-n and WINDOWS-125n, which iconv and browsers know by those names.
bool isNumberedSingleByteSet(std::string_view name) {
    for (std::string_view prefix : {"ISO-8859-", "WINDOWS-125"}) {
        // At least one byte must follow the prefix, and all of them must be digits: "iso-8859-15"
        // passes; "ISO-8859-" and "WINDOWS-125x" fail.
        if (name.size() > prefix.size() && startsWithIgnoringCase(name, prefix))
            return std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                               [](char c) { return c >= '0' && c <= '9'; });
    }
    return false;
}

} // namespace

// m_left counts the bytes the detector may still be given.
CharsetGuesser::CharsetGuesser(size_t budget) : m_detector(uchardet_new()), m_left(budget) {}

CharsetGuesser::~CharsetGuesser() {
    uchardet_delete(m_detector);
}

void CharsetGuesser::feed(std::string_view bytes) {
    // Bytes before the first byte of 0x80 or above never reach the detector; from that byte on,
    // all do.
    if (!m_seenHighByte) {
        const auto high = std::find_if(bytes.begin(), bytes.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80;
        });
        if (high == bytes.end())
            return;
        m_seenHighByte = true;
        bytes.remove_prefix(static_cast<size_t>(high - bytes.begin()));
    }
    // With 10 bytes of budget left and 64 fed, 10 go in and m_left reaches 0; later feeds do
    // nothing.
    bytes = bytes.substr(0, m_left);
    if (bytes.empty())
        return;
    uchardet_handle_data(m_detector, bytes.data(), bytes.size());
    m_left -= bytes.size();
}

std::string CharsetGuesser::guess() {
    uchardet_data_end(m_detector);
    const std::string_view guessed = uchardet_get_charset(m_detector);
    for (const KnownSet& set : knownSets)
        if (equalsIgnoringCase(guessed, set.guessed))
            return std::string(set.iconv);
    // Numbered names come back in capitals, "windows-1251" as "WINDOWS-1251"; any other answer
    // gives an empty string.
    if (isNumberedSingleByteSet(guessed))
        return upperCase(guessed);
    return {};
}

std::string htmlCharsetName(std::string_view charset) {
    for (const KnownSet& set : knownSets)
        if (equalsIgnoringCase(charset, set.iconv))
            return std::string(set.html);
    if (isNumberedSingleByteSet(charset))
        return equalsIgnoringCase(charset.substr(0, 4), "ISO-")
                   ? upperCase(charset)
                   : "windows-" + std::string(charset.substr(8));
    return {};
}

std::string shownInUtf8(std::string_view text, std::string_view charset) {
    static constexpr std::string_view replacement = "\xef\xbf\xbd";
    // If the named set cannot be opened, the text is read as UTF-8, so bad sequences are still
    // replaced; if that fails too, the text comes back unchanged.
    const iconv_t decoder = ::iconv_open("UTF-8", canonicalCharset(charset).c_str());
    const iconv_t utf8 =
        decoder != reinterpret_cast<iconv_t>(-1) ? decoder : ::iconv_open("UTF-8", "UTF-8");
    if (utf8 == reinterpret_cast<iconv_t>(-1))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    std::array<char, 1024> buffer;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    while (inLeft > 0) {
        char* outAt = buffer.data();
        size_t outLeft = buffer.size();
        const size_t done = ::iconv(utf8, &in, &inLeft, &outAt, &outLeft);
        // Read at once, before appending can change errno.
        const int error = errno;
        out.append(buffer.data(), static_cast<size_t>(outAt - buffer.data()));
        // E2BIG only means the buffer filled; its bytes are appended and iconv resumes where it
        // stopped.
        if (done != static_cast<size_t>(-1) || error == E2BIG)
            continue;
        out += replacement;
        // An invalid sequence costs one byte, and reading goes on. Any other error, such as a
        // sequence cut off at the end, ends the text after one replacement. The converter is then
        // reset.
        if (error == EILSEQ) {
            ++in;
            --inLeft;
        } else {
            inLeft = 0;
        }
        ::iconv(utf8, nullptr, nullptr, nullptr, nullptr);
    }
    ::iconv_close(utf8);
    return out;
}

} // namespace tervanil
