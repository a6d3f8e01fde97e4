#include "record/load_stages.h"

#include "stream/kernels.h"

#include <cstring>

namespace tervanil {

void NulCut::feed(std::string_view bytes) {
    if (m_cut)
        return;
    const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
    if (nul == nullptr) {
        m_next.feed(bytes);
        return;
    }
    m_cut = true;
    const size_t kept = static_cast<size_t>(static_cast<const char*>(nul) - bytes.data());
    if (kept > 0)
        m_next.feed(bytes.substr(0, kept));
}

void LineBreakNormaliser::feed(std::string_view bytes) {
    if (bytes.empty())
        return;
    // Each lone CR or LF grows by a byte, and a CR may be due from the last chunk.
    m_out.start(2 * bytes.size() + 2);
    size_t i = 0;
    if (m_trailPending) {
        m_trailPending = false;
        i = 1;
    } else if (m_crPending) {
        m_crPending = false;
        m_out.add("\r\n");
        if (bytes[0] == '\n')
            i = 1;
        bytes.remove_prefix(i);
        i = 0;
    }
    // Bytes go on in runs; only a lone CR or LF breaks a run.
    size_t runStart = 0;
    const size_t size = bytes.size();
    kernels::chosen::LoneBreakFinder breaks(bytes, m_hasLeadBytes);
    while ((i = breaks.next(i)) < size) {
        const char c = bytes[i];
        if (c == '\n' || c == '\r') {
            m_out.copyRun(bytes, runStart, i);
            // A CR last in the chunk waits for an LF in the next.
            if (c == '\r' && i + 1 == size)
                m_crPending = true;
            else
                m_out.add("\r\n");
            runStart = ++i;
        } else { // a lead byte, last in the chunk: its trail byte opens the next
            m_trailPending = true;
            break;
        }
    }
    // A chunk that needed nothing added goes on as it came, without a copy.
    if (m_out.empty() && runStart == 0) {
        m_next.feed(bytes);
        return;
    }
    m_out.copyRun(bytes, runStart, size);
    if (!m_out.empty())
        m_next.feed(m_out.text());
}

void LineBreakNormaliser::finish() {
    if (m_crPending) {
        m_crPending = false;
        m_next.feed("\r\n");
    }
    m_next.finish();
}

} // namespace tervanil
