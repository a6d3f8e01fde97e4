/*
 * Keeps a framed board and, for each point, a count of its empty neighbours, which `set` updates
 * on every change. `play` puts down a stone, removes the neighbouring opponent groups left without
 * liberties, and then removes its own group if it has none. `removeIfCaptured` searches a group
 * breadth first, using generation marks so that no clearing is needed, and returns early once any
 * stone is found with an empty neighbour. `place` flags that setup may have left captives, so the
 * next `play` calls `holdsCaptives` before taking its same-colour shortcut.
 */
#include "sgf/go_board.h"

namespace tervanil {

GoBoard::GoBoard(int width, int height) : m_width(width), m_height(height) {
    reset(width, height);
}

void GoBoard::reset(int width, int height) {
    m_width = width;
    m_height = height;
    m_points.fill(offBoard);
    m_emptyAround.fill(0);
    m_mayHoldCaptives = false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            m_points[index(x, y)] = static_cast<Cell>(Stone::Empty);
    // The counts are taken only after every point is empty. Frame cells stay offBoard and never
    // count, so a corner point starts with 2 and an edge point with 3.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (const int step : steps)
                m_emptyAround[index(x, y)] +=
                    m_points[index(x, y) + step] == static_cast<Cell>(Stone::Empty);
}

void GoBoard::set(int point, Cell cell) {
    constexpr auto empty = static_cast<Cell>(Stone::Empty);
    const bool wasEmpty = m_points[point] == empty, isEmpty = cell == empty;
    m_points[point] = cell;
    // Black replaced by White leaves every neighbour's count as it was; only a change to or from
    // empty moves the counts.
    if (wasEmpty == isEmpty)
        return;
    for (const int step : steps)
        m_emptyAround[point + step] += isEmpty ? 1 : -1;
}

int GoBoard::play(int x, int y, Stone stone) {
    const int point = index(x, y);
    // Once a scan finds no captive group, the flag stays false until the next `place`.
    if (m_mayHoldCaptives)
        m_mayHoldCaptives = holdsCaptives();
    // Most moves of a long record that fills the board land on a stone; one
    // of the same colour leaves the position, every group with a liberty, as
    // it was.
    if (m_points[point] == static_cast<Cell>(stone) && !m_mayHoldCaptives)
        return 0;
    set(point, static_cast<Cell>(stone));
    if (stone == Stone::Empty)
        return 0;
    int removed = 0;
    const auto other = static_cast<Cell>(opponent(stone));
    // Opponent groups go first, so the points they free can give the new stone the liberties that
    // save it from suicide.
    for (const int step : steps)
        if (m_points[point + step] == other)
            removed += removeIfCaptured(point + step);
    // Suicide: the stone's own group goes when it has no liberty left.
    return removed + removeIfCaptured(point);
}

bool GoBoard::holdsCaptives() {
    constexpr auto empty = static_cast<Cell>(Stone::Empty);
    // One generation for the whole scan: each group is searched once.
    if (++m_generation == 0) {
        m_seen.fill(0);
        m_generation = 1;
    }
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const int start = index(x, y);
            const Cell colour = m_points[start];
            if (colour == empty || m_seen[start] == m_generation)
                continue;
            bool free = false;
            int count = 0;
            m_group[count++] = static_cast<std::int16_t>(start);
            m_seen[start] = m_generation;
            // `m_group` serves as the search queue; a group holds at most maxSize*maxSize stones.
            // The search marks the whole group even after a liberty is found, so its other stones
            // are not searched again in this scan.
            for (int next = 0; next < count; ++next) {
                for (const int step : steps) {
                    const int neighbour = m_group[next] + step;
                    if (m_points[neighbour] == empty) {
                        free = true;
                    } else if (m_points[neighbour] == colour && m_seen[neighbour] != m_generation) {
                        m_seen[neighbour] = m_generation;
                        m_group[count++] = static_cast<std::int16_t>(neighbour);
                    }
                }
            }
            if (!free)
                return true;
        }
    }
    return false;
}

int GoBoard::removeIfCaptured(int point) {
    constexpr auto empty = static_cast<Cell>(Stone::Empty);
    const Cell colour = m_points[point];
    if (colour == empty)
        return 0;
    // Most stones touch a liberty themselves: no search for them.
    if (m_emptyAround[point] != 0)
        return 0;
    if (++m_generation == 0) {
        m_seen.fill(0);
        m_generation = 1;
    }
    int count = 0;
    m_group[count++] = static_cast<std::int16_t>(point);
    m_seen[point] = m_generation;
    for (int next = 0; next < count; ++next) {
        for (const int step : steps) {
            const int neighbour = m_group[next] + step;
            if (m_points[neighbour] == colour && m_seen[neighbour] != m_generation) {
                // Stopping here leaves some marks set; the next search takes a new generation, so
                // they are ignored.
                if (m_emptyAround[neighbour] != 0)
                    return 0;
                m_seen[neighbour] = m_generation;
                m_group[count++] = static_cast<std::int16_t>(neighbour);
            }
        }
    }
    // Each emptied point raises its neighbours' counts, so the next removal check sees these
    // liberties.
    for (int stone = 0; stone < count; ++stone)
        set(m_group[stone], empty);
    return count;
}

} // namespace tervanil
