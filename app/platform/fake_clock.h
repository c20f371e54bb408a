#pragma once

#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace mirt::platform {

// A clock that stands still until a test sets or advances it. Its one-shot timers fire only
// inside advance(), in the order of their due times, with the clock set to each due time.
class FakeClock final : public Clock {
public:
    explicit FakeClock(qint64 msecsSinceEpoch = 0) : m_now(msecsSinceEpoch) {}

    [[nodiscard]] qint64 currentMSecsSinceEpoch() const override { return m_now; }
    void set(const QDateTime& time) { m_now = time.toMSecsSinceEpoch(); }
    void setMSecsSinceEpoch(qint64 msecs) { m_now = msecs; }

    // Moves time forward, firing every timer that falls due on the way (also timers that the
    // fired callbacks start, when they fall due within the same span).
    void advance(std::chrono::milliseconds by)
    {
        const qint64 end = m_now + by.count();
        while (true) {
            std::erase_if(m_timers, [](const std::shared_ptr<Entry>& e) { return !e->active; });
            auto next = std::min_element(m_timers.begin(), m_timers.end(),
                                         [](const auto& a, const auto& b) {
                                             return a->due != b->due ? a->due < b->due
                                                                     : a->order < b->order;
                                         });
            if (next == m_timers.end() || (*next)->due > end) {
                break;
            }
            std::shared_ptr<Entry> entry = *next;
            m_now = std::max(m_now, entry->due);
            entry->active = false;
            auto fire = entry->fire;
            fire();
        }
        m_now = end;
    }

    [[nodiscard]] int activeTimerCount() const
    {
        return static_cast<int>(std::count_if(m_timers.begin(), m_timers.end(),
                                              [](const auto& e) { return e->active; }));
    }

    [[nodiscard]] std::unique_ptr<SingleShotTimer>
    startSingleShot(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        auto entry = std::make_shared<Entry>();
        entry->due = m_now + delay.count();
        entry->order = m_nextOrder++;
        entry->fire = std::move(fire);
        m_timers.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

private:
    struct Entry {
        qint64 due = 0;
        quint64 order = 0;
        bool active = true;
        std::function<void()> fire;
    };
    class Handle final : public SingleShotTimer {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
        ~Handle() override { cancel(); }
        void cancel() override { m_entry->active = false; }
        [[nodiscard]] bool isActive() const override { return m_entry->active; }

    private:
        std::shared_ptr<Entry> m_entry;
    };

    qint64 m_now;
    quint64 m_nextOrder = 0;
    std::vector<std::shared_ptr<Entry>> m_timers;
};

} // namespace mirt::platform
