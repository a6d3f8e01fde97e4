#pragma once
// The game trees of a record, counted as it streams past: a collection file
// holds several, "(;...)(;...)", one after another. Where asked, the card of
// each game after the first is read too (the first game's is the reader's
// that draws the page). Memory is bounded by one game's reader at a time and
// the cards kept.

#include "sgf/game_reader.h"
#include "stream/byte_set.h"
#include "tervanil/game_card.h"
#include "text/code_page.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tervanil {

class GameTrees {
  public:
    GameTrees(CodePage codePage, bool readLaterCards);

    /// Reads the next bytes of the record; chunks may end anywhere.
    void feed(std::string_view bytes);
    /// Ends the record: a game left open counts as it stands.
    void finish();

    /// The game trees begun: a "(" outside every tree whose next byte other
    /// than a blank is ";".
    std::size_t count() const { return m_count; }
    /// The cards of the games after the first, in order (when asked for).
    const std::vector<GameCard>& laterCards() const { return m_laterCards; }
    std::vector<GameCard> takeLaterCards() { return std::move(m_laterCards); }

  private:
    enum class State : unsigned char { Between, Opening, InTree, InValue, Escaped };
    void gameBegins();
    void gameEnds(std::string_view tail);

    CodePage m_codePage;
    bool m_readLaterCards;
    State m_state = State::Between;
    bool m_trailPending = false;
    std::size_t m_depth = 0;
    std::size_t m_count = 0;
    ByteSet m_betweenStops;             // what ends the text between trees
    std::optional<GameReader> m_reader; // of the game in work, after the first
    std::vector<GameCard> m_laterCards;
};

} // namespace tervanil
