/*
 * Runs the consumer thread of a ThreadHandoff. Producers push chunks and end marks onto a queue of
 * at most sixteen items under one mutex, and the thread feeds or finishes each item's sink in
 * order. One condition variable wakes both sides on every change. Buffers of chunks already fed
 * are kept as spares and reused by later sends. A failure on the thread is stored and ends the
 * thread, and comes back to the producer at its next push or at finishAndWait.
 */
#include "record/record_pipeline.h"

#include <utility>

namespace tervanil {
ThreadHandoff::ThreadHandoff() : m_thread([this] { work(); }) {}

ThreadHandoff::~ThreadHandoff() {
    abandon();
}

void ThreadHandoff::abandon() noexcept {
    {
        std::lock_guard lock(m_mutex);
        m_abandoned = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void ThreadHandoff::push(Item item) {
    std::unique_lock lock(m_mutex);
    // Blocks while the queue is full. Once a failure is stored, the item is not queued and the
    // failure is rethrown instead.
    m_changed.wait(lock, [this] { return m_queue.size() < queueLimit || m_failure; });
    if (m_failure)
        std::rethrow_exception(m_failure);
    m_queue.push_back(std::move(item));
    lock.unlock();
    m_changed.notify_all();
}

std::string ThreadHandoff::spareBuffer() {
    std::lock_guard lock(m_mutex);
    if (m_spare.empty())
        return {};
    std::string spare = std::move(m_spare.back());
    m_spare.pop_back();
    return spare;
}

void ThreadHandoff::send(ByteSink& to, std::string_view bytes) {
    std::string copy = spareBuffer();
    copy.assign(bytes);
    push({&to, std::move(copy), bytes.size(), false});
}

void ThreadHandoff::sendBuffer(ByteSink& to, std::string& buffer, size_t size) {
    // The caller's buffer moves into the queue unchanged. The caller gets back a spare, or an
    // empty string when none is left.
    std::string taken = std::exchange(buffer, spareBuffer());
    push({&to, std::move(taken), size, false});
}

void ThreadHandoff::end(ByteSink& to) {
    push({&to, std::string(), 0, true});
}

void ThreadHandoff::finishAndWait() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_done; });
    if (m_failure)
        std::rethrow_exception(m_failure);
}

void ThreadHandoff::work() {
    for (;;) {
        Item item;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_abandoned; });
            // Abandoning is checked before the queue, so items still queued are dropped without
            // being fed.
            if (m_abandoned)
                return;
            item = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Wakes a push waiting for room in the queue.
        m_changed.notify_all();
        try {
            if (item.end)
                item.to->finish();
            else
                item.to->feed(std::string_view(item.bytes.data(), item.size));
        } catch (...) {
            {
                std::lock_guard lock(m_mutex);
                m_failure = std::current_exception();
                m_done = true;
            }
            m_changed.notify_all();
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            // m_done is set only after finish has returned, so finishAndWait cannot return while
            // the last stages are still running.
            if (item.end)
                m_done = true;
            else
                m_spare.push_back(std::move(item.bytes));
        }
        if (item.end) {
            m_changed.notify_all();
            return;
        }
    }
}

} // namespace tervanil
