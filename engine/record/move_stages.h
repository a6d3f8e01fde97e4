#pragma once
// The two stages of the move part, the text from the ";" that opens a
// record's second node to its end: its line breaks outside values are
// dropped, then the text without them is laid out ten nodes to a line.

#include "record/reflow_rule.h"
#include "sgf/sgf_scanner.h"
#include "stream/byte_set.h"
#include "stream/byte_sink.h"
#include "stream/chunk_output.h"
#include "text/code_page.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tervanil {

/// Drops the line breaks that stand outside values and between characters: a
/// CR LF pair or a lone LF. A lone CR stays.
class LineBreakDropper : public ByteSink {
  public:
    LineBreakDropper(CodePage codePage, ByteSink& next)
        : m_scanner(codePage), m_outsideStops("\r\n[;", codePage), m_valueStops("]\\", codePage),
          m_hasLeadBytes(codePage != CodePage::SingleByte), m_next(next) {}
    void feed(std::string_view bytes) override;
    void finish() override;

  private:
    size_t dropInBlocks(std::string_view bytes, size_t at, size_t& runStart);

    SgfScanner m_scanner;
    ByteSet m_outsideStops; // line breaks and what changes the scanner's state
    ByteSet m_valueStops;
    bool m_hasLeadBytes;
    ByteSink& m_next;
    ChunkOutput m_out;
    bool m_crPending = false; // a CR outside values ended the last chunk
};

/// Lays out a move part without line breaks by the rule of reflow_rule.h, ten
/// nodes to a line. Nodes are the ";" outside values; each is examined in turn
/// by its probe byte, six on: a ")" there outside values ends the scan. A break
/// still to be written counts as its two bytes: standing at +5 or +6 it leaves
/// no ")" there, standing nearer it puts the probe byte at +4. Otherwise the
/// node counts, and the tenth puts a CR LF at the first spot from six bytes
/// behind its ";" on where a break may follow. A break whose spot is the very
/// end is written only when the text does not end inside a value or inside a
/// character.
class Reflow : public ByteSink {
  public:
    Reflow(CodePage codePage, ByteSink& next)
        : m_scanner(codePage), m_outsideStops(";[", codePage), m_valueStops("]\\", codePage),
          m_next(next) {}
    void feed(std::string_view bytes) override;
    void finish() override;

  private:
    static constexpr size_t window = 8; // the last bytes read, for the looks back
    static_assert(window > reflow::probeOffset);

    struct Seen {
        char byte = 0;
        bool outside = false;    // a structural byte outside values
        bool safeBehind = false; // a break may follow it
    };

    void settleBeforeSixthByte(char sixth);
    bool settleBySixthByte(char sixth);
    bool canSkim() const;
    size_t skim(std::string_view bytes, size_t from);
    void read(char c);
    void breakBehindMove(size_t node);
    void writeBreakIfDue();
    void decide(size_t node, bool atEnd);
    std::optional<size_t> breakAhead(size_t node, bool atEnd) const;
    const Seen& seen(size_t ordinal) const { return m_seen[ordinal % window]; }

    SgfScanner m_scanner;
    ByteSet m_outsideStops; // nodes and what changes the scanner's state
    ByteSet m_valueStops;
    ByteSink& m_next;
    ChunkOutput m_out;
    std::array<Seen, window> m_seen{};
    size_t m_count = 0; // bytes read so far: the ordinal of the next
    // Nodes read whose sixth byte has not come yet, oldest first.
    std::array<size_t, window> m_nodes{};
    size_t m_nodesFirst = 0, m_nodesCount = 0;
    reflow::LineCount m_line;
    bool m_scanEnded = false;
    std::optional<size_t> m_breakBefore; // the ordinal the last break spot stands before
    bool m_breakWritten = false;
    std::optional<size_t> m_searchFrom; // a break waits for a safe spot from here on
};

} // namespace tervanil
