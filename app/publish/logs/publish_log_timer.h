#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace mirt::publish {

// A timer of the log viewer (the 2-second poll, the 300-millisecond search delay). Viewers get
// theirs from a factory so that tests fire them by hand.
class PublishLogTimer {
public:
    virtual ~PublishLogTimer() = default;
    // (Re)starts the countdown.
    virtual void start() = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;

    using Factory = std::function<std::unique_ptr<PublishLogTimer>(
        std::chrono::milliseconds interval, bool repeating, std::function<void()> onTimeout)>;
    // Timers of the event loop.
    [[nodiscard]] static Factory eventLoopFactory();
};

} // namespace mirt::publish
