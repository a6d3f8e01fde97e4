#pragma once
// A stage's output for one chunk, made of runs of its input and a few bytes of
// its own. The buffer stays from chunk to chunk, so a long record costs no
// fresh memory for it, and a short run is copied in fixed blocks, without a
// call to the library for each.

#include "stream/byte_sink.h"

#include <cstring>
#include <string>
#include <string_view>

namespace tervanil {

class ChunkOutput {
  public:
    /// Starts a chunk's output, which will hold at most `most` bytes.
    void start(size_t most) {
        if (m_buffer.size() < most + slack)
            m_buffer.resize(most + slack);
        m_size = 0;
    }

    /// Adds the bytes of `text` from `from` up to `to`.
    void copyRun(std::string_view text, size_t from, size_t to) {
        char* out = m_buffer.data() + m_size;
        const size_t count = to - from;
        // A run of a few blocks is copied in whole blocks where the text has
        // the bytes: those copied past the run are overwritten by what follows.
        const size_t blocks = (count + slack - 1) / slack;
        if (blocks <= blocksCopiedInline && text.size() - from >= blocks * slack) {
            for (size_t done = 0; done < count; done += slack)
                std::memcpy(out + done, text.data() + from + done, slack);
        } else {
            std::memcpy(out, text.data() + from, count);
        }
        m_size += count;
    }

    void add(char byte) { m_buffer[m_size++] = byte; }

    void add(std::string_view bytes) {
        std::memcpy(m_buffer.data() + m_size, bytes.data(), bytes.size());
        m_size += bytes.size();
    }

    /// The bytes that may still be added since `start`.
    size_t room() const { return m_buffer.size() - slack - m_size; }

    std::string_view text() const { return {m_buffer.data(), m_size}; }
    /// Feeds the output to `next`, which may take the buffer.
    void handTo(ByteSink& next) {
        next.feedBuffer(m_buffer, m_size);
        m_size = 0;
    }
    bool empty() const { return m_size == 0; }

  private:
    static constexpr size_t slack = 64;
    static constexpr size_t blocksCopiedInline = 4;
    std::string m_buffer;
    size_t m_size = 0;
};

} // namespace tervanil
