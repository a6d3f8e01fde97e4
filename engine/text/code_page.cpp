/*
 * Finds the code page of the process's locale: Shift-JIS where its codeset names one, single-byte
 * for any other.
 */
#include "text/code_page.h"

#include "text/charset_names.h"

#include <clocale>
#include <langinfo.h>

namespace tervanil {

CodePage systemCodePage() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset != nullptr && codePageNamed(codeset) == CodePage::ShiftJis)
        return CodePage::ShiftJis;
    return CodePage::SingleByte;
}

} // namespace tervanil
