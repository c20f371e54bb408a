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

bool StreamSink::postReply(const wire::Writer& reply)
{
    const bool posted = m_poster.postBytes(m_port, reply.bytes());
    if (!posted) {
        m_closed.store(true, std::memory_order_release);
    }
    return posted;
}

} // namespace vesko::core
