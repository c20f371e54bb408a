#pragma once
// The core's end of a streaming call: posts events to the sink port that the application
// passed as the first argument.

#include "vesko/wire/writer.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace vesko::core {

class PortPoster;

// Emits the events of one stream. The dispatcher ends the stream when the handler returns
// (end of stream) or throws (error or fault); a handler never ends it itself.
class StreamSink final {
public:
    StreamSink(const PortPoster& poster, int64_t port, const std::atomic<bool>& coreStopping)
        : m_poster(poster), m_port(port), m_coreStopping(coreStopping)
    {}

    // Posts one event whose payload writeEvent writes. False when the application no longer
    // listens (its port is closed): the handler should stop.
    bool send(const std::function<void(wire::Writer&)>& writeEvent);

    // True once the listener went away or the core is shutting down; long streams poll this.
    [[nodiscard]] bool stopRequested() const noexcept
    {
        return m_closed.load(std::memory_order_acquire) ||
               m_coreStopping.load(std::memory_order_acquire);
    }
    [[nodiscard]] int64_t port() const noexcept { return m_port; }

    // Posts a finished reply (the dispatcher's end of stream, error or fault).
    bool postReply(const wire::Writer& reply);

private:
    const PortPoster& m_poster;
    int64_t m_port;
    const std::atomic<bool>& m_coreStopping;
    std::atomic<bool> m_closed{false};
};

} // namespace vesko::core
