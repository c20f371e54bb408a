#pragma once

#include "platform/clock.h"

namespace mirt::platform {

// The system's wall clock.
class SystemClock final : public Clock {
public:
    [[nodiscard]] qint64 currentMSecsSinceEpoch() const override
    {
        return QDateTime::currentMSecsSinceEpoch();
    }
};

} // namespace mirt::platform
