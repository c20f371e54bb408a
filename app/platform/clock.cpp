/*
 * Implements the default one-shot timer with a QTimer that lives inside the returned handle, so
 * destroying the handle also stops the callback. The starting thread needs a running event loop,
 * or the timeout is never delivered.
 */
#include "platform/clock.h"

#include <QTimer>

namespace mirt::platform {

namespace {

class QtSingleShotTimer final : public SingleShotTimer {
public:
    QtSingleShotTimer(std::chrono::milliseconds delay, std::function<void()> fire)
    {
        m_timer.setSingleShot(true);
        // Qt's default coarse type may be off by about five percent.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [fire = std::move(fire)] {
            // The callback may destroy this handle; it runs from a copy.
            auto call = fire;
            call();
        });
        m_timer.start(delay);
    }

    void cancel() override { m_timer.stop(); }
    [[nodiscard]] bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<SingleShotTimer> Clock::startSingleShot(std::chrono::milliseconds delay,
                                                        std::function<void()> fire)
{
    return std::make_unique<QtSingleShotTimer>(delay, std::move(fire));
}

} // namespace mirt::platform
