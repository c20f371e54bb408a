#pragma once

#include <functional>

namespace mirt::publish {

// One restartable single-shot timer of the preview frame.
class PublishPreviewTimer {
public:
    virtual ~PublishPreviewTimer() = default;

    // Starts over: a pending shot is dropped.
    virtual void start(int milliseconds, std::function<void()> onFire) = 0;
    virtual void cancel() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
};

} // namespace mirt::publish
