#pragma once
// What the block kernels share: the stops a search looks for, the shape of the
// usual move node, and the byte loops both read short stretches with. Every
// type here is the same whichever kernel a build chooses.

#include "text/code_page.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <string_view>

namespace tervanil::kernels {

/// The bytes a kernel reads at once where it reads by blocks, and so the
/// bytes that must be readable for `sixByteMovesInARow`.
inline constexpr size_t blockSize = 64;

/// The bytes a search stops at in text of a code page: up to four listed
/// ones, and lead bytes, whose characters are passed over whole so that a
/// trail byte is never taken for a listed one.
struct StopBytes {
    StopBytes(std::string_view bytes, CodePage codePage)
        : count(bytes.size()), shiftJis(codePage == CodePage::ShiftJis) {
        assert(bytes.size() <= listed.size());
        for (size_t k = 0; k < count; ++k) {
            listed[k] = bytes[k];
            stop[static_cast<unsigned char>(bytes[k])] = true;
        }
        for (unsigned value = 0; value < 256; ++value) {
            lead[value] = isLeadByte(codePage, static_cast<unsigned char>(value));
            stop[value] = stop[value] || lead[value];
        }
    }

    std::array<char, 4> listed{};
    size_t count;
    bool shiftJis;
    std::array<bool, 256> stop{}; // listed and lead bytes
    std::array<bool, 256> lead{};
};

/// Reads on from `at`, between characters, while it stands before `until`;
/// true, with `at` on it, at the first listed byte, or at a lead byte whose
/// trail byte lies past the end of `text`. A character that starts before
/// `until` is passed over whole.
inline bool stopBefore(const StopBytes& stops, std::string_view text, size_t& at, size_t until) {
    while (at < until) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (!stops.stop[byte]) {
            ++at;
            continue;
        }
        if (!stops.lead[byte] || at + 1 == text.size())
            return true;
        at += 2;
    }
    return false;
}

/// The move node of six bytes that most nodes are, such as ";B[pd]": the
/// range of each of its bytes. None of them can open a character, hide a line
/// break or escape, and its value closes at its last byte.
inline constexpr std::array<ByteRange, 6> sixByteMove{
    {{';', ';'}, {'A', 'Z'}, {'[', '['}, {'a', 'z'}, {'a', 'z'}, {']', ']'}}};

/// Whether the six bytes from `node` on are such a move node.
inline bool isSixByteMove(const char* node) {
    for (size_t i = 0; i < sixByteMove.size(); ++i) {
        const auto byte = static_cast<unsigned char>(node[i]);
        if (byte < sixByteMove[i].first || byte > sixByteMove[i].last)
            return false;
    }
    return true;
}

} // namespace tervanil::kernels
