/*
 * Paint events seen through an event filter drive a queue of callbacks. Adding one asks the target
 * to repaint and arms the fallback timer; the paint, the fallback or the loss of the target then
 * leads to flush(), which empties the queue. All of it relies on a running Qt event loop.
 */
#include "platform/frame_scheduler.h"

#include <QEvent>
#include <QTimer>

namespace mirt::platform {

FrameScheduler::FrameScheduler(QWidget* target, QObject* parent) : QObject(parent), m_target(target)
{
    m_fallback.setSingleShot(true);
    m_fallback.setInterval(kFallbackMs);
    connect(&m_fallback, &QTimer::timeout, this, [this] { flush(); });
    if (target != nullptr) {
        target->installEventFilter(this);
        // A target destroyed before its frame must not strand the callbacks.
        connect(target, &QObject::destroyed, this, [this] { runAfterThisTurn(); });
    }
}

void FrameScheduler::addPostFrameCallback(std::function<void()> fn)
{
    m_pending.push_back(std::move(fn));
    requestFrame();
}

void FrameScheduler::scheduleFrame()
{
    requestFrame();
}

void FrameScheduler::requestFrame()
{
    if (m_target && m_target->isVisible() && !m_target->size().isEmpty()) {
        m_target->update();
        // A fallback already running is not restarted, so repeated requests cannot keep pushing
        // the wait beyond kFallbackMs.
        if (!m_pending.empty() && !m_fallback.isActive()) {
            m_fallback.start();
        }
    } else if (!m_pending.empty()) {
        runAfterThisTurn();
    }
}

bool FrameScheduler::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the event before the widget handles it, so callbacks run directly here would
    // precede the drawing; hence the zero-time timer.
    if (watched == m_target.data() && event->type() == QEvent::Paint) {
        ++m_framesDrawn;
        m_fallback.stop();
        emit frameDrawn();
        if (!m_pending.empty()) {
            runAfterThisTurn();
        }
    }
    return QObject::eventFilter(watched, event);
}

void FrameScheduler::runAfterThisTurn()
{
    // Two paints before the timer fires still lead to one flush.
    if (m_runScheduled) {
        return;
    }
    m_runScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_runScheduled = false;
        flush();
    });
}

void FrameScheduler::flush()
{
    m_fallback.stop();
    // Callbacks added while these run wait for the next frame.
    auto batch = std::exchange(m_pending, {});
    for (auto& fn : batch) {
        if (fn) {
            fn();
        }
    }
}

void FrameScheduler::FrameAwaiter::await_suspend(std::coroutine_handle<> handle) const
{
    m_scheduler->addPostFrameCallback([handle] { handle.resume(); });
}

FrameScheduler::FrameAwaiter afterFrame(QWidget* widget)
{
    // A one-shot scheduler: it deletes itself after its single callback has run.
    auto* scheduler = new FrameScheduler(widget);
    // Queued ahead of the awaiter's resume, yet harmless to it: deleteLater waits for the event
    // loop, so the rest of the batch runs first.
    scheduler->addPostFrameCallback([scheduler] { scheduler->deleteLater(); });
    return FrameScheduler::FrameAwaiter(*scheduler);
}

} // namespace mirt::platform
