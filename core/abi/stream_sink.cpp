/*
 * Posts a stream's events and remembers the first failed post in m_closed, which is never reset,
 * so later sends return early. Handlers that send seldom call listenerGone, which posts an empty
 * list to learn the same.
 */
#include "abi/stream_sink.h"

#include "abi/port_poster.h"
#include "vesko/wire/reply.h"

namespace vesko::core {

bool StreamSink::send(const std::function<void(wire::Writer&)>& writeEvent)
{
    if (stopRequested()) {
        return false;
    }
    wire::Writer event;
    event.writeU8(static_cast<uint8_t>(wire::ReplyKind::Success));
    writeEvent(event);
    return postReply(event);
}

bool StreamSink::listenerGone()
{
    if (stopRequested()) {
        return true;
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto last = std::chrono::steady_clock::duration(m_lastPost.load(std::memory_order_relaxed));
    // Zero means nothing was posted yet, so the first call probes at once. After a post 100 ms ago
    // it returns false without probing; after 300 ms it probes.
    if (last.count() != 0 && now - last < std::chrono::milliseconds(kProbeIntervalMs)) {
        return false;
    }
    m_lastPost.store(now.count(), std::memory_order_relaxed);
    if (!m_poster.postList(m_port, {})) {
        m_closed.store(true, std::memory_order_release);
    }
    return stopRequested();
}

bool StreamSink::postReply(const wire::Writer& reply)
{
    // Events count as probes too, so a busy stream sends no empty lists.
    m_lastPost.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                     std::memory_order_relaxed);
    const bool posted = m_poster.postBytes(m_port, reply.bytes());
    if (!posted) {
        m_closed.store(true, std::memory_order_release);
    }
    return posted;
}

} // namespace vesko::core
