#pragma once

#include <QDateTime>
#include <chrono>
#include <functional>
#include <memory>

namespace mirt::platform {

// A pending one-shot callback of a Clock. Destroying the handle cancels it.
class SingleShotTimer {
public:
    virtual ~SingleShotTimer() = default;

    virtual void cancel() = 0;
    // Started and neither fired nor cancelled.
    [[nodiscard]] virtual bool isActive() const = 0;
};

// The wall clock, behind an interface so that time-dependent rules (queue ages, throttles,
// snooze days, debounced saves) can be tested with a set time.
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

    // Calls `fire` once on the calling thread's event loop after `delay`, unless the handle is
    // cancelled or destroyed first. The default runs on real time.
    [[nodiscard]] virtual std::unique_ptr<SingleShotTimer>
    startSingleShot(std::chrono::milliseconds delay, std::function<void()> fire);
};

} // namespace mirt::platform
