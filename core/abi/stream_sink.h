#pragma once
// The core's end of a streaming call: posts events to the sink port that the application
// passed as the first argument.

#include "vesko/wire/writer.h"

#include <atomic>
#include <chrono>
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
    // A closed port is only learnt from a post: see listenerGone.
    [[nodiscard]] bool stopRequested() const noexcept
    {
        return m_closed.load(std::memory_order_acquire) ||
               m_coreStopping.load(std::memory_order_acquire);
    }
    // stopRequested, and while events are few, asks whether the port is still open: an empty
    // list message, which the application's stream drops, goes at most every
    // kProbeIntervalMs. For handlers that wait long between events (a silent network peer),
    // so that a listener that cancelled is noticed within a fraction of a second.
    static constexpr int kProbeIntervalMs = 250;
    [[nodiscard]] bool listenerGone();
    [[nodiscard]] int64_t port() const noexcept { return m_port; }

    // Posts a finished reply (the dispatcher's end of stream, error or fault).
    bool postReply(const wire::Writer& reply);

private:
    const PortPoster& m_poster;
    int64_t m_port;
    const std::atomic<bool>& m_coreStopping;
    std::atomic<bool> m_closed{false};
    // steady_clock ticks of the last post; events may be sent from other threads than the probe.
    std::atomic<std::chrono::steady_clock::rep> m_lastPost{0};
};

} // namespace vesko::core
