/*
 * Checks UTF-8 in pieces and trims a last character left unfinished. Between feeds the validator
 * keeps the continuation bytes still due and the range the next one must fall in, so a chunk may
 * end inside a character. Once broken, it ignores all later input.
 */
#include "text/utf8.h"

#include <cstring>

namespace tervanil {
namespace {

// The bytes at the start of `bytes` that are ASCII, found 32 at a time: most
// records are ASCII nearly throughout.
size_t asciiRun(std::string_view bytes) {
    constexpr std::uint64_t highBits = 0x8080808080808080;
    size_t at = 0;
    // Four 8-byte words are tested at once; the byte loop below then finds the exact first high
    // byte, in the block that failed or in a tail under 32 bytes.
    for (; at + 32 <= bytes.size(); at += 32) {
        std::uint64_t words[4];
        std::memcpy(words, bytes.data() + at, sizeof words);
        if (((words[0] | words[1] | words[2] | words[3]) & highBits) != 0)
            break;
    }
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80)
        ++at;
    return at;
}

} // namespace

void Utf8Validator::feed(std::string_view bytes) {
    if (m_broken)
        return;
    for (size_t at = 0; at < bytes.size(); ++at) {
        if (m_pending == 0) {
            // ASCII runs are skipped only between characters, never while continuation bytes are
            // due.
            at += asciiRun(bytes.substr(at));
            if (at == bytes.size())
                return;
        }
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (m_pending > 0) {
            if (byte < m_low || byte > m_high) {
                m_broken = true;
                return;
            }
            --m_pending;
            // Only the first continuation byte has a narrowed range: after 0xE0 it must be 0xA0 to
            // 0xBF, and the byte after it 0x80 to 0xBF.
            m_low = 0x80;
            m_high = 0xBF;
            continue;
        }
        if (byte < 0x80)
            continue;
        // The lead byte fixes the length and, against overlong forms and
        // surrogates, the range of the byte after it.
        if (byte >= 0xC2 && byte <= 0xDF) {
            m_pending = 1;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            m_pending = 2;
            if (byte == 0xE0)
                m_low = 0xA0;
            else if (byte == 0xED)
                m_high = 0x9F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            m_pending = 3;
            if (byte == 0xF0)
                m_low = 0x90;
            else if (byte == 0xF4)
                m_high = 0x8F;
        } else {
            m_broken = true;
            return;
        }
    }
}

void dropUnfinishedUtf8(std::string& text) {
    std::size_t start = text.size();
    // At most four bytes back are searched for a lead byte. A text ending E3 81 finds E3 with one
    // byte after it, which is short of its length of 3, so both bytes go.
    for (int back = 0; back < 4 && start > 0; ++back) {
        const auto byte = static_cast<unsigned char>(text[start - 1]);
        if (byte < 0x80)
            return;
        --start;
        if (byte >= 0xC0) {
            const std::size_t length = byte >= 0xF0 ? 4 : (byte >= 0xE0 ? 3 : 2);
            if (text.size() - start < length)
                text.resize(start);
            return;
        }
    }
}

} // namespace tervanil
