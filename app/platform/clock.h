#pragma once

#include <QDateTime>

namespace mirt::platform {

// The wall clock, behind an interface so that time-dependent rules (queue ages, throttles,
// snooze days) can be tested with a set time.
class Clock {
public:
    virtual ~Clock() = default;

    [[nodiscard]] virtual qint64 currentMSecsSinceEpoch() const = 0;
    [[nodiscard]] QDateTime nowUtc() const
    {
        return QDateTime::fromMSecsSinceEpoch(currentMSecsSinceEpoch(), Qt::UTC);
    }
    [[nodiscard]] QDateTime nowLocal() const
    {
        return QDateTime::fromMSecsSinceEpoch(currentMSecsSinceEpoch(), Qt::LocalTime);
    }
};

} // namespace mirt::platform
