#pragma once
// The rule that lays a move part out ten nodes to a line, in one place: its
// numbers and its decisions. The reflow stage (move_stages.h) applies it to a
// stream, with fast paths for runs of plain moves; those take their numbers
// from here too.

#include <cstddef>

namespace tervanil::reflow {

/// Nodes to a line.
inline constexpr int nodesPerLine = 10;
/// A node is judged by the byte this far behind its ";": the byte behind a
/// move node such as ";B[pd]".
inline constexpr std::size_t probeOffset = 6;
/// After a line ends, the nodes that begin within this many bytes of the ";"
/// of its last node are not examined.
inline constexpr std::size_t skippedAfterBreak = 3;
/// The earliest spot for a break is this far behind the ";" of a line's last
/// node.
inline constexpr std::size_t earliestBreak = probeOffset;

/// Whether the probe byte of a node ends the scan: a ")" outside values. No
/// node after it is examined, and none is counted.
constexpr bool endsScan(char probe, bool probeOutside) {
    return probe == ')' && probeOutside;
}

/// Whether a break may stand right behind `byte`: outside values, splitting
/// no character, and not behind an ASCII letter.
constexpr bool breakMayFollow(char byte, bool atOutsideBoundary) {
    const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
    return atOutsideBoundary && !letter;
}

/// The count of the nodes of the line being laid out, and which nodes it
/// examines at all.
class LineCount {
  public:
    /// Whether the node whose ";" is byte `node` is examined.
    bool examines(std::size_t node) const { return node >= m_examineFrom; }
    /// Nodes the line still takes before it is full.
    int room() const { return nodesPerLine - m_counted; }
    /// Counts the examined node at `node`; true when it fills the line, which
    /// then starts afresh.
    bool count(std::size_t node) {
        if (++m_counted < nodesPerLine)
            return false;
        m_counted = 0;
        m_examineFrom = node + skippedAfterBreak;
        return true;
    }

  private:
    int m_counted = 0;
    std::size_t m_examineFrom = 0;
};

} // namespace tervanil::reflow
