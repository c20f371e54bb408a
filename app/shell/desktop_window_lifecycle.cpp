#include "shell/desktop_window_lifecycle.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "ui_kit/toast.h"

#include <QCloseEvent>
#include <QPromise>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <qcoro/qcorofuture.h>

MIRT_LOGGING_CATEGORY(lcWindowLifecycle, "mirt.shell.window_lifecycle")

namespace mirt::shell {

namespace {

using platform::Logging;

// The first of: the persistence ended (well or not), or its time ran out.
struct ExitRace {
    QPromise<void> promise;
    bool settled = false;
    bool timedOut = false;
    std::exception_ptr error;
    QString stackTrace;

    void settle(bool timeUp, std::exception_ptr failure, QString stack)
    {
        if (settled) {
            return;
        }
        settled = true;
        timedOut = timeUp;
        error = std::move(failure);
        stackTrace = std::move(stack);
        promise.finish();
    }
};

// Runs on by itself after a time-out, so it owns everything it touches.
QCoro::Task<void> runPersistence(DesktopWindowLifecycle::ExitPersistence persistAll,
                                 std::shared_ptr<ExitRace> race)
{
    try {
        co_await persistAll();
        race->settle(false, nullptr, {});
    } catch (...) {
        race->settle(false, std::current_exception(), Logging::captureStackTrace());
    }
}

} // namespace

DesktopWindowLifecycle::DesktopWindowLifecycle(QWidget* child, ExitPersistence persistAll,
                                               QWidget* parent)
    : QWidget(parent), m_child(child), m_persistAll(std::move(persistAll))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) {
        layout->addWidget(child);
    }
    watchWindow();
}

bool DesktopWindowLifecycle::event(QEvent* event)
{
    // The window that closes is whatever top-level window the view ends up in.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        watchWindow();
    }
    return QWidget::event(event);
}

void DesktopWindowLifecycle::watchWindow()
{
    QWidget* top = window();
    if (top == m_window) {
        return;
    }
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    m_window = top;
    if (m_window) {
        m_window->installEventFilter(this);
    }
}

bool DesktopWindowLifecycle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::Close) {
        return QWidget::eventFilter(watched, event);
    }
    switch (m_phase) {
    case Phase::settled:
        return false;
    case Phase::persisting:
        // A second close while saving waits for the same save, which closes the window.
        event->ignore();
        return true;
    case Phase::idle:
        if (!m_persistAll) {
            m_phase = Phase::settled;
            return false;
        }
        // Set before the wait, so that the persistence can never start twice.
        m_phase = Phase::persisting;
        event->ignore();
        (void)persistThenClose();
        return true;
    }
    return false;
}

QCoro::Task<void> DesktopWindowLifecycle::persistThenClose()
{
    QPointer<DesktopWindowLifecycle> self(this);
    auto race = std::make_shared<ExitRace>();
    race->promise.start();
    QFuture<void> settled = race->promise.future();
    QTimer::singleShot(m_timeLimit, this, [race] { race->settle(true, nullptr, {}); });
    (void)runPersistence(m_persistAll, race);

    co_await settled;
    if (!self) {
        co_return;
    }
    m_phase = Phase::settled;

    if (race->timedOut) {
        qCWarning(lcWindowLifecycle).noquote()
            << QStringLiteral("Saving before quit timed out, quitting without waiting: %1 ms")
                   .arg(m_timeLimit.count());
    } else if (race->error) {
        qCCritical(lcWindowLifecycle).noquote()
            << Logging::formatFailure(QStringLiteral("Saving before quit failed:"),
                                      Logging::describe(race->error), race->stackTrace);
        // Quitting now would silently drop the user's changes: stay, say so, and let the next
        // close quit without trying again.
        ui_kit::showToast(this,
                          platform::localized("Your changes could not be saved. Close the window "
                                              "again to quit without saving.",
                                              "未能保存更改。再次关闭窗口将不保存直接退出。"),
                          ui_kit::ToastKind::error, std::chrono::seconds(8));
        co_return;
    }
    // Queued: when the persistence ended at once, this runs inside the close request that
    // started it, and a nested close of the same window is dropped as already under way.
    if (m_window) {
        QMetaObject::invokeMethod(m_window.data(), &QWidget::close, Qt::QueuedConnection);
    }
}

} // namespace mirt::shell
