/*
 * Turns width reports into mode changes. A builder schedules a width check, the check hands the
 * width to onScreenWidthChanged, and a crossing of the limit starts the changeMode coroutine. That
 * coroutine leaves a narrow-only page first, closes modals second and announces the end last. It
 * can outlive the coordinator, so it looks at a guarded pointer after each wait before using
 * members.
 */
#include "shell/layout_mode_coordinator.h"

#include "platform/frame_scheduler.h"
#include "platform/logging.h"
#include "shell/app_router.h"
#include "ui_kit/app_modal_layer_coordinator.h"

#include <QPointer>
#include <QTimer>

MIRT_LOGGING_CATEGORY(lcLayoutMode, "mirt.shell.layout_mode")

namespace mirt::shell {

namespace {

QString locationPath(const QString& location)
{
    // "/preview?id=3" has its "?" at index 8, which leaves "/preview"; a location without a query
    // comes back unchanged.
    const qsizetype query = location.indexOf(QLatin1Char('?'));
    return query < 0 ? location : location.left(query);
}

// Resumes in a later turn of the event loop, once the page change has been laid out.
struct NextTurn {
    // Always suspends, so the code after the wait never runs in the same call stack as the
    // navigation.
    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        QTimer::singleShot(0, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace

LayoutModeCoordinator::LayoutModeCoordinator(platform::ProviderContainer& container,
                                             QObject* parent)
    : QObject(parent), m_container(container)
{}

bool LayoutModeCoordinator::shouldConvergeRoute(const QString& location)
{
    const QString path = locationPath(location);
    // "/preview" must match in full, while the others are prefixes: "/settings/fonts" converges,
    // but "/notes" does not because of the slash after "note".
    return path.startsWith(QLatin1String("/note/")) || path == QLatin1String("/preview") ||
           path.startsWith(QLatin1String("/settings")) ||
           path.startsWith(QLatin1String("/webBrowser")) ||
           path.startsWith(QLatin1String("/publish-preview"));
}

bool LayoutModeCoordinator::shouldEmbedEditorInWideShell(const QString& location)
{
    return !shouldConvergeRoute(location);
}

void LayoutModeCoordinator::scheduleOnScreenWidthChanged(platform::FrameScheduler& frame,
                                                         std::function<void()> callback)
{
    if (m_widthCheckScheduled)
        return;
    m_widthCheckScheduled = true;
    // The frame scheduler may run the callback after the coordinator is destroyed; the guarded
    // pointer turns that into a no-op.
    QPointer<LayoutModeCoordinator> self(this);
    frame.addPostFrameCallback([self, callback = std::move(callback)] {
        if (!self)
            return;
        // Cleared before the callback runs, so the callback itself can schedule the next check.
        self->m_widthCheckScheduled = false;
        if (callback)
            callback();
    });
}

void LayoutModeCoordinator::onScreenWidthChanged(AppRouter& router, double width)
{
    // Exactly 600 counts as wide, 599.5 as narrow.
    const bool isWide = width >= kWideWidth;
    if (!m_lastIsWide) {
        m_lastIsWide = isWide;
        return;
    }
    if (*m_lastIsWide == isWide)
        return;
    // Recorded before the coroutine starts, so another report of the same mode does not start a
    // second change.
    m_lastIsWide = isWide;
    qCDebug(lcLayoutMode).noquote()
        << QStringLiteral("Layout mode: ") +
               (isWide ? QStringLiteral("wide") : QStringLiteral("narrow"));
    (void)changeMode(isWide, router);
}

QCoro::Task<void> LayoutModeCoordinator::changeMode(bool isWide, AppRouter& router)
{
    QPointer<LayoutModeCoordinator> self(this);
    QPointer<AppRouter> routerGuard(&router);
    try {
        if (isWide && shouldConvergeRoute(router.location())) {
            router.go(QStringLiteral("/"));
            co_await NextTurn{};
            if (!self)
                co_return;
        }
        // Reached through a member, hence the check after the wait above. A failure here is logged
        // and modeChangeFinished is still emitted.
        co_await m_container.read(ui_kit::appModalLayerCoordinatorProvider).dismissAll();
    } catch (...) {
        platform::Logging::logFailure(
            lcLayoutMode(), QStringLiteral("Switching the layout mode failed: "),
            std::current_exception(), platform::Logging::captureStackTrace());
    }
    if (self)
        emit self->modeChangeFinished(isWide);
}

} // namespace mirt::shell
