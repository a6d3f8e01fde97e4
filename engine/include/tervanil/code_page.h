#pragma once
// The code page a record is read in. It matters only for where a double-byte
// character begins (text/code_page.h).

namespace tervanil {

enum class CodePage { SingleByte, ShiftJis };

/// The code page of the user's locale (LC_CTYPE from the environment).
CodePage systemCodePage();

} // namespace tervanil
