#pragma once
// The character set of a record whose CA names none this system knows, found
// from its file before its page's head goes out: the head names it, and the
// card and the index read the record's texts in it.

#include "tervanil/run_events.h"

#include <functional>
#include <string>
#include <string_view>

namespace tervanil {

/// Passes the record in the file at `sourcePath`, its bytes up to the first
/// NUL, to `take` in chunks of at most `chunkSize` bytes, until `take` returns
/// false. False where the file cannot be opened or a read fails.
bool readRecordOfFile(const std::string& sourcePath, size_t chunkSize,
                      const std::function<bool(std::string_view)>& take);

/// The set the bytes of the file at `sourcePath`, up to its first NUL, are
/// in, as iconv names it: "UTF-8" where they are valid UTF-8, else the guess
/// of CharsetGuesser; empty where none can be told. Reads the file up to the
/// first byte that is not UTF-8 and the guesser's budget past it, at most.
std::string foundCharsetOfFile(const std::string& sourcePath);

/// The set a report's record texts are in: the one found from its bytes
/// (UTF-8 where none could be told), else the one its CA or code page gives.
std::string textCharset(const PageReport& report);

} // namespace tervanil
