/*
 * Sorts charset names into code pages, spells them the way iconv is given them, and picks the set
 * a record's texts are in. `codePageNamed` is the one recogniser the others build on.
 * `canonicalCharset` reads an empty name as the system's set. `recordCharset` and
 * `namesOtherThanSystemCharset` take a named set only when `codePageNamed` knows it. The system's
 * set comes from the environment's LC_CTYPE and is read once per process.
 */
#include "text/charset_names.h"

#include "text/ascii.h"

#include <algorithm>
#include <langinfo.h>
#include <locale.h>

namespace tervanil {
namespace {

// Falls back to "ASCII" when the environment's locale cannot be built or names no codeset.
std::string readSystemCharset() {
    // A locale object of its own, so that the process's locale is left alone
    // and no other thread's use of it is raced.
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return "ASCII";
    const char* codeset = ::nl_langinfo_l(CODESET, locale);
    std::string charset = codeset != nullptr && *codeset != '\0' ? codeset : "ASCII";
    ::freelocale(locale);
    return charset;
}

} // namespace

std::optional<CodePage> codePageNamed(std::string_view charset) {
    for (std::string_view name :
         {"Shift_JIS", "SHIFT-JIS", "SJIS", "CP932", "Windows-31J", "MS932"})
        if (equalsIgnoringCase(charset, name))
            return CodePage::ShiftJis;
    for (std::string_view name : {"UTF-8", "UTF8", "US-ASCII", "ASCII", "ANSI_X3.4-1968"})
        if (equalsIgnoringCase(charset, name))
            return CodePage::SingleByte;
    // Any ISO-8859 part counts as single-byte, with or without the hyphen: "iso8859-15" matches
    // here.
    if (startsWithIgnoringCase(charset, "ISO-8859-") || startsWithIgnoringCase(charset, "ISO8859-"))
        return CodePage::SingleByte;
    return std::nullopt;
}

const std::string& systemCharset() {
    // Built on the first call only, and that first build is thread-safe; a locale change made
    // later in the run is never seen.
    static const std::string charset = readSystemCharset();
    return charset;
}

std::string canonicalCharset(std::string_view charset) {
    if (charset.empty())
        charset = systemCharset();
    if (codePageNamed(charset) == CodePage::ShiftJis)
        return "CP932";
    std::string upper = upperCase(charset);
    if (upper == "UTF8")
        return "UTF-8";
    if (upper == "US-ASCII" || upper == "ANSI_X3.4-1968")
        return "ASCII";
    // "iso8859-1" becomes "ISO8859-1", and substr(3) is "8859-1", so it is handed over as
    // "ISO-8859-1".
    if (upper.starts_with("ISO8859-"))
        upper = "ISO-" + upper.substr(3);
    return upper;
}

bool namesUtf8(std::string_view charset) {
    // An empty name is ruled out first, because canonicalCharset would read it as the system's
    // set, which may be UTF-8.
    return !charset.empty() && canonicalCharset(charset) == "UTF-8";
}

bool extendsAscii(std::string_view canonical) {
    return canonical == "UTF-8" || canonical == "CP932" || canonical == "ASCII" ||
           canonical.starts_with("ISO-8859-");
}

// A known named set wins. Otherwise the system's set is used where the record's code page agrees
// with it, and else a fixed set for that page: system "UTF-8", read in Shift-JIS and naming
// "EUC-KR", gives "CP932".
std::string recordCharset(std::string_view namedCharset, CodePage readIn) {
    if (codePageNamed(namedCharset))
        return canonicalCharset(namedCharset);
    const std::string system = canonicalCharset(systemCharset());
    const CodePage systemPage =
        codePageNamed(system) == CodePage::ShiftJis ? CodePage::ShiftJis : CodePage::SingleByte;
    if (readIn == systemPage)
        return system;
    return readIn == CodePage::ShiftJis ? "CP932" : "UTF-8";
}

bool namesOtherThanSystemCharset(std::string_view namedCharset) {
    if (!codePageNamed(namedCharset))
        return false;
    const std::string named = canonicalCharset(namedCharset);
    // A record naming "ASCII" never counts as other, whatever the system's set is.
    return named != "ASCII" && named != canonicalCharset(systemCharset());
}

} // namespace tervanil
