#pragma once

#include "platform/clock.h"

#include <chrono>

namespace mirt::platform {

// A clock that stands still until a test sets or advances it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(qint64 msecsSinceEpoch = 0) : m_now(msecsSinceEpoch) {}

    [[nodiscard]] qint64 currentMSecsSinceEpoch() const override { return m_now; }
    void set(const QDateTime& time) { m_now = time.toMSecsSinceEpoch(); }
    void setMSecsSinceEpoch(qint64 msecs) { m_now = msecs; }
    void advance(std::chrono::milliseconds by) { m_now += by.count(); }

private:
    qint64 m_now;
};

} // namespace mirt::platform
