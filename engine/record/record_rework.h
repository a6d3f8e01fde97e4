#pragma once
// The rework of one SGF record for embedding in a page: the option values go
// into the root node as extra properties, and the moves are laid out ten nodes
// to a line. The record is handled as text, but values are opaque: no byte
// inside a property value is changed, and none steers the rework. This is the
// rework over the whole record buffer; the stages that do it on a stream, which
// it runs, are in root_stage.h and move_stages.h.

#include "record/text_buffer.h"
#include "tervanil/options.h"

#include <optional>
#include <string>
#include <string_view>

namespace tervanil {

namespace detail {
/// The reworked form of `record` (line breaks as a load leaves them), or
/// nothing when it holds no opening "(" ";" with a node-starting ";" behind it.
std::optional<std::string> reworkedRecord(std::string_view record,
                                          const ConversionOptions& options);
} // namespace detail

/// Reworks the record buffer in place; leaves it untouched when there is no
/// root node to work on. Returns whether the text was replaced.
bool ReworkRecord(TextBuffer& recordBuffer, const ConversionOptions& options);

} // namespace tervanil
