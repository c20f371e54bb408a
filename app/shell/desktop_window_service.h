#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

namespace mirt::shell {

// The once-only signal that the main window is ready: start-up gives it, the home screen waits
// for it before it closes panels on its own. Process-wide, GUI thread only.
class DesktopWindowService final : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] static DesktopWindowService& instance();

    // Marks the window ready; later calls do nothing.
    QCoro::Task<void> bootstrap();
    [[nodiscard]] bool isReady() const noexcept { return m_ready; }
    // Completes once the window is ready (at once when it already is).
    [[nodiscard]] QCoro::Task<void> whenReady();

    // Back to not ready; for tests that run start-up more than once in a process.
    void resetForTesting() { m_ready = false; }

signals:
    void ready();

private:
    DesktopWindowService() = default;
    bool m_ready = false;
};

} // namespace mirt::shell
