#pragma once

#include "publish/preview/publish_preview_timer.h"

#include <memory>

namespace mirt::publish {

// Makes the preview frame's timers; the standard source runs them on the event loop, tests
// drive their own.
class PublishPreviewTimerSource {
public:
    virtual ~PublishPreviewTimerSource() = default;

    [[nodiscard]] virtual std::unique_ptr<PublishPreviewTimer> create() = 0;

    // Timers on the GUI thread's event loop.
    [[nodiscard]] static std::shared_ptr<PublishPreviewTimerSource> standard();
};

} // namespace mirt::publish
