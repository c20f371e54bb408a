/*
 * Supplies single-shot timers backed by QTimer to code that knows just the timer interfaces.
 * `standard()` hands out a factory, and each `create()` call gives the caller sole ownership of a
 * new, idle timer.
 */
#include "publish/preview/publish_preview_timer_source.h"

#include <QTimer>

namespace mirt::publish {

namespace {

class EventLoopPreviewTimer final : public PublishPreviewTimer {
public:
    EventLoopPreviewTimer()
    {
        m_timer.setSingleShot(true);
        // No context object is needed: the connection ends with `m_timer`, a member, so the
        // captured `this` cannot outlive its object.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The callback may restart or destroy this timer; it runs from a copy.
            auto fire = m_onFire;
            if (fire)
                fire();
        });
    }

    void start(int milliseconds, std::function<void()> onFire) override
    {
        // The callback is replaced before QTimer restarts, so a dropped shot's callback can no
        // longer run.
        m_onFire = std::move(onFire);
        m_timer.start(milliseconds);
    }
    void cancel() override { m_timer.stop(); }
    [[nodiscard]] bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_onFire;
};

class EventLoopPreviewTimerSource final : public PublishPreviewTimerSource {
public:
    [[nodiscard]] std::unique_ptr<PublishPreviewTimer> create() override
    {
        return std::make_unique<EventLoopPreviewTimer>();
    }
};

} // namespace

std::shared_ptr<PublishPreviewTimerSource> PublishPreviewTimerSource::standard()
{
    return std::make_shared<EventLoopPreviewTimerSource>();
}

} // namespace mirt::publish
