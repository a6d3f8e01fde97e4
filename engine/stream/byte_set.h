#pragma once
// Sets of byte values that a stage stops at, so that the bytes between them
// can be passed over in one tight loop and copied in runs.

#include "stream/kernels.h"
#include "text/code_page.h"

#include <string_view>

namespace tervanil {

/// Finds the next byte of a few listed ones in text of a code page. Double-
/// byte characters are passed over whole, so that a trail byte is never taken
/// for a listed one.
class ByteSet {
  public:
    /// The bytes of `bytes` (four at most), in text of `codePage`.
    ByteSet(std::string_view bytes, CodePage codePage) : m_stops(bytes, codePage) {}

    /// The position of the first listed byte at or after `from`, or of a lead
    /// byte whose trail byte lies past the end; or the size. `from` must stand
    /// between characters.
    size_t find(std::string_view text, size_t from) const {
        return kernels::chosen::findStop(m_stops, text, from);
    }

  private:
    kernels::StopBytes m_stops;
};

} // namespace tervanil
