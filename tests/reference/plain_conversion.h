#pragma once
// The conversion of one record read straight from its rules, for the tests to
// hold the engine to: the load, the root node's split and additions, the move
// part's line breaks dropped and its nodes laid out ten to a line, and the page
// around the record. Whole texts and one small function per rule, written to be
// read; nothing of the engine is used but its options.

#include "tervanil/options.h"

#include <optional>
#include <string>
#include <string_view>

namespace plain {

/// The file's bytes as a load leaves them: cut at the first NUL, every line
/// break made CR LF, read in `codePage`.
std::string loadedText(std::string_view bytes, tervanil::CodePage codePage);

/// The reworked record, or nothing when the text has no root node followed by
/// a second node and is embedded as loaded.
std::optional<std::string> reworkedRecord(std::string_view record,
                                          const tervanil::ConversionOptions& options);

/// The whole page that a source of these bytes gives.
std::string page(std::string_view sourceName, std::string_view sourceBytes,
                 const tervanil::ConversionOptions& options);

} // namespace plain
