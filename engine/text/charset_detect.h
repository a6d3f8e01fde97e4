#pragma once
// The character set of a record that names none this system knows, guessed
// from its bytes (uchardet), and the texts of records shown in UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

typedef struct uchardet* uchardet_t;

namespace tervanil {

/// Guesses a character set from bytes fed in pieces. Only the first
/// `budget` bytes from the first non-ASCII one on are looked at: a record of
/// hundreds of MB costs no more than a small one, and ASCII tells nothing.
class CharsetGuesser {
  public:
    static constexpr size_t defaultBudget = 256 * 1024;
    explicit CharsetGuesser(size_t budget = defaultBudget);
    ~CharsetGuesser();
    CharsetGuesser(const CharsetGuesser&) = delete;
    CharsetGuesser& operator=(const CharsetGuesser&) = delete;

    void feed(std::string_view bytes);
    /// Whether the guesser has had all the bytes it looks at.
    bool full() const noexcept { return m_left == 0; }
    /// The guess, as iconv names it ("GB18030", "CP949", "CP932"...); empty
    /// where there is none, or it is no set a page can name (a set that
    /// is not ASCII below 0x80, say).
    std::string guess();

  private:
    uchardet_t m_detector;
    size_t m_left;
    bool m_seenHighByte = false;
};

/// The name a page's charset META gives the set that iconv names `charset`
/// (one of those `CharsetGuesser::guess` answers, or "UTF-8"); empty for
/// another.
std::string htmlCharsetName(std::string_view charset);

/// `text`, written in `charset` (an iconv name), in UTF-8; each byte sequence
/// not valid there, and a character cut off at the end, becomes U+FFFD. A set
/// iconv does not know is read as UTF-8.
std::string shownInUtf8(std::string_view text, std::string_view charset);

} // namespace tervanil
