#pragma once
// UTF-8 as bytes: whether a stream is well-formed UTF-8, and where a text cut
// short must end so that it ends a character.

#include <cstdint>
#include <string>
#include <string_view>

namespace tervanil {

/// Tells whether a byte stream is well-formed UTF-8; chunks may end anywhere,
/// inside a character too.
class Utf8Validator {
  public:
    void feed(std::string_view bytes);
    /// Whether everything fed so far is UTF-8 and no character is left open.
    bool valid() const { return !m_broken && m_pending == 0; }
    /// Whether a byte fed so far is no UTF-8: nothing fed later can mend it.
    bool broken() const { return m_broken; }

  private:
    bool m_broken = false;
    std::uint8_t m_pending = 0;                // continuation bytes still due
    unsigned char m_low = 0x80, m_high = 0xBF; // range of the next continuation byte
};

/// Drops a UTF-8 sequence left unfinished at the end of `text`, as a text cut
/// at a cap may leave one. Bytes that are no UTF-8 stay.
void dropUnfinishedUtf8(std::string& text);

} // namespace tervanil
