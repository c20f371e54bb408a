/*
 * Queues work for a later event loop turn, either through a zero-time timer tied to a guard object
 * or through a queued call that resumes a coroutine.
 */
#include "platform/deferred.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

namespace mirt::platform {

void defer(QObject* guard, std::function<void()> fn)
{
    Q_ASSERT(guard);
    if (guard == nullptr) {
        return;
    }
    QTimer::singleShot(0, guard, std::move(fn));
}

void MicrotaskAwaiter::await_suspend(std::coroutine_handle<> handle) const
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

} // namespace mirt::platform
