/*
 * Implements the viewer's timer interface on a QTimer, which fires from the event loop of the
 * thread that created it. The factory fixes interval, repetition and callback at creation; the
 * timer it returns is idle until start() is called.
 */
#include "publish/logs/publish_log_timer.h"

#include <QTimer>

namespace mirt::publish {

namespace {

class EventLoopPublishLogTimer final : public PublishLogTimer {
public:
    EventLoopPublishLogTimer(std::chrono::milliseconds interval, bool repeating,
                             std::function<void()> onTimeout)
    {
        m_timer.setInterval(interval);
        m_timer.setSingleShot(!repeating);
        // The connection belongs to the sender, m_timer, so it ends when this object is destroyed
        // and the callback cannot fire afterwards.
        QObject::connect(&m_timer, &QTimer::timeout, [callback = std::move(onTimeout)] {
            if (callback)
                callback();
        });
    }
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    [[nodiscard]] bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

PublishLogTimer::Factory PublishLogTimer::eventLoopFactory()
{
    return [](std::chrono::milliseconds interval, bool repeating, std::function<void()> onTimeout) {
        return std::make_unique<EventLoopPublishLogTimer>(interval, repeating, std::move(onTimeout));
    };
}

} // namespace mirt::publish
