#pragma once
// What a run tells its front end about each page, in the run's order, once the
// page is in place.

#include "tervanil/code_page.h"
#include "tervanil/game_card.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tervanil {

struct PageReport {
    std::string sourceName; // as listed
    std::string pageName;   // the page's file name in the output folder
    /// No game tree was found: the page embeds the record as loaded.
    bool embeddedAsLoaded = false;
    /// The record held a NUL byte and was cut there.
    bool cutAtNul = false;
    /// The CA value of the root node, empty when there is none.
    std::string namedCharset;
    /// The record is read in a code page named by its CA that differs from the
    /// system's.
    bool readInNamedCodePage = false;
    CodePage readIn = CodePage::SingleByte;
    /// Where the CA names no set this system knows and the page has a
    /// fallback or a card, the set found from the record's bytes, as iconv
    /// names it: "UTF-8" where they are valid UTF-8, else a guess (uchardet);
    /// empty where none could be told. Nothing where it was not looked for.
    std::optional<std::string> foundCharset;
    /// The game card, where the run was asked to read it.
    std::optional<GameCard> card;
    /// The game trees the record holds, where its card was read or its page
    /// has a fallback; more than one in a collection.
    std::size_t games = 1;
    /// The cards of a collection's games after the first, where cards were read.
    std::vector<GameCard> laterCards;
};

class RunObserver {
  public:
    virtual ~RunObserver() = default;
    virtual void pageWritten(const PageReport& report) = 0;
};

} // namespace tervanil
