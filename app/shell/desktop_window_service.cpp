/*
 * Keeps one process-wide readiness flag and wakes waiting coroutines through a signal.
 */
#include "shell/desktop_window_service.h"

#include <qcoro/qcorosignal.h>

namespace mirt::shell {

DesktopWindowService& DesktopWindowService::instance()
{
    static DesktopWindowService service;
    return service;
}

QCoro::Task<void> DesktopWindowService::bootstrap()
{
    if (!m_ready) {
        // Set before the signal, so that code it runs already sees the window as ready.
        m_ready = true;
        emit ready();
    }
    co_return;
}

QCoro::Task<void> DesktopWindowService::whenReady()
{
    if (m_ready) {
        co_return;
    }
    co_await qCoro(this, &DesktopWindowService::ready);
}

} // namespace mirt::shell
