#include "sgf/game_trees.h"

#include "stream/kernels.h"
#include "text/ascii.h"

namespace tervanil {

GameTrees::GameTrees(CodePage codePage, bool readLaterCards)
    : m_codePage(codePage), m_readLaterCards(readLaterCards), m_betweenStops("(", codePage) {}

void GameTrees::gameBegins() {
    ++m_count;
    m_depth = 1;
    if (m_readLaterCards && m_count > 1) {
        m_reader.emplace(m_codePage);
        m_reader->feed("(");
    }
}

void GameTrees::gameEnds(std::string_view tail) {
    if (!m_reader)
        return;
    m_reader->feed(tail);
    m_reader->finish();
    m_laterCards.push_back(m_reader->card());
    m_reader.reset();
}

void GameTrees::feed(std::string_view bytes) {
    const std::size_t size = bytes.size();
    std::size_t gameFrom = 0; // where the bytes of the game in work begin in this chunk
    std::size_t i = 0;
    if (m_trailPending && size > 0) {
        m_trailPending = false;
        i = 1;
    }
    while (i < size) {
        if (m_state == State::InTree || m_state == State::InValue) {
            // Inside a tree only the parentheses outside values count: the
            // block kernel reads to each, and stops before what it leaves to
            // the byte-by-byte reading below.
            bool inValue = m_state == State::InValue;
            bool ended = false;
            i = kernels::chosen::readTreeParentheses(
                bytes, i, inValue, m_codePage == CodePage::ShiftJis, [&](std::size_t at) {
                    if (bytes[at] == '(') {
                        ++m_depth;
                        return true;
                    }
                    if (--m_depth > 0)
                        return true;
                    gameEnds(bytes.substr(gameFrom, at + 1 - gameFrom));
                    ended = true;
                    return false;
                });
            m_state = ended ? State::Between : (inValue ? State::InValue : State::InTree);
            if (ended || i == size)
                continue;
        } else if (m_state == State::Between) {
            // Text between trees is passed over to the next "(".
            i = m_betweenStops.find(bytes, i);
            if (i == size)
                break;
        }
        const char c = bytes[i++];
        if (isLeadByte(m_codePage, static_cast<unsigned char>(c))) {
            // Its trail byte is no bracket, in a value or outside.
            if (m_state == State::Escaped)
                m_state = State::InValue;
            else if (m_state == State::Opening)
                m_state = State::Between;
            if (i < size)
                ++i;
            else
                m_trailPending = true;
            continue;
        }
        switch (m_state) {
        case State::Between:
            if (c == '(')
                m_state = State::Opening;
            break;
        case State::Opening:
            if (c == ';') {
                gameBegins();
                gameFrom = i - 1;
                m_state = State::InTree;
            } else if (c != '(' && !isWhiteSpace(c)) {
                m_state = State::Between;
            }
            break;
        // The kernel leaves a tree's bytes here only where they change
        // nothing (a "]" outside values, a "[" inside one) or escape the next.
        case State::InTree:
            break;
        case State::InValue:
            if (c == '\\')
                m_state = State::Escaped;
            break;
        case State::Escaped:
            m_state = State::InValue;
            break;
        }
    }
    if (m_reader &&
        (m_state == State::InTree || m_state == State::InValue || m_state == State::Escaped))
        m_reader->feed(bytes.substr(gameFrom));
}

void GameTrees::finish() {
    if (m_reader)
        gameEnds({});
}

} // namespace tervanil
