#include "sgf/game_trees.h"

#include "text/ascii.h"

#include <cstring>

namespace tervanil {

GameTrees::GameTrees(CodePage codePage, bool readLaterCards)
    : m_codePage(codePage), m_readLaterCards(readLaterCards) {}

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
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t gameFrom = 0; // where the bytes of the game in work begin in this chunk
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (m_trailPending) {
            m_trailPending = false;
            continue;
        }
        switch (m_state) {
        case State::InValue:
            if (m_codePage == CodePage::SingleByte) {
                // Most of a record is values: passed over to their "]" or "\".
                const void* stop = std::memchr(data + i, ']', size - i);
                const std::size_t end = stop ? static_cast<const char*>(stop) - data : size;
                const void* escape = std::memchr(data + i, '\\', end - i);
                i = escape ? static_cast<const char*>(escape) - data : end;
                if (i == size)
                    continue;
                if (data[i] == '\\')
                    m_state = State::Escaped;
                else
                    m_state = State::InTree;
            } else if (c == '\\') {
                m_state = State::Escaped;
            } else if (c == ']') {
                m_state = State::InTree;
            } else {
                m_trailPending = isLeadByte(m_codePage, static_cast<unsigned char>(c));
            }
            continue;
        case State::Escaped:
            m_state = State::InValue;
            m_trailPending = isLeadByte(m_codePage, static_cast<unsigned char>(c));
            continue;
        default:
            break;
        }
        if (isLeadByte(m_codePage, static_cast<unsigned char>(c))) {
            m_trailPending = true;
            if (m_state == State::Opening)
                m_state = State::Between;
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
                gameFrom = i;
                m_state = State::InTree;
            } else if (c != '(' && !isWhiteSpace(c)) {
                m_state = State::Between;
            }
            break;
        case State::InTree:
            if (c == '[') {
                m_state = State::InValue;
            } else if (c == '(') {
                ++m_depth;
            } else if (c == ')' && --m_depth == 0) {
                gameEnds(std::string_view(data + gameFrom, i + 1 - gameFrom));
                m_state = State::Between;
            }
            break;
        default:
            break;
        }
    }
    if (m_reader &&
        (m_state == State::InTree || m_state == State::InValue || m_state == State::Escaped))
        m_reader->feed(std::string_view(data + gameFrom, size - gameFrom));
}

void GameTrees::finish() {
    if (m_reader)
        gameEnds({});
}

} // namespace tervanil
