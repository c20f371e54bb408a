/*
 * Opens the log viewer for the running preview or for an export and keeps the opening coroutine
 * alive until the modal closes. Each entry point fills the route arguments, above all how the log
 * path is found, and hands them to show(), which completes the services from the context's
 * provider container and builds the page inside an adaptive modal. Since the coroutines suspend,
 * the context widget is held through a QPointer and checked again before later use.
 */
#include "publish/logs/publish_log_viewer.h"

#include "core_bridge/core_lib.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/preferences_provider.h"
#include "publish/logs/publish_log_viewer_page.h"
#include "ui_kit/adaptive_modal.h"
#include "ui_kit/file_dialogs_provider.h"
#include "ui_kit/provider_scope.h"
#include "ui_kit/toast.h"

#include <QPointer>

MIRT_LOGGING_CATEGORY(lcPublishLogViewer, "mirt.publish.log_viewer")

namespace mirt::publish {

void PublishLogViewer::showNoActiveSessionToast(QWidget* context)
{
    ui_kit::showToast(context,
                      platform::localized("No active preview session. Start preview first.",
                                          "当前没有运行中的预览会话，请先启动预览。"),
                      ui_kit::ToastKind::info);
}

QCoro::Task<void> PublishLogViewer::show(QWidget* context, PublishLogViewerRouteArgs args,
                                         std::optional<PublishLogEditor::Services> services)
{
    // The context can be destroyed while the modal is awaited; the QPointer then turns null, where
    // the raw pointer would dangle.
    QPointer<QWidget> guard(context);
    platform::ProviderContainer* container =
        context != nullptr ? ui_kit::ProviderScope::containerOf(context) : nullptr;
    // Works on a copy and fills in only the preferences left null below, so a store passed by the
    // caller wins over the container's.
    PublishLogEditor::Services given = services.value_or(PublishLogEditor::Services{});
    platform::FileDialogs* fileDialogs = nullptr;
    if (container != nullptr) {
        if (given.preferences == nullptr)
            given.preferences = &container->read(platform::preferencesStoreProvider);
        fileDialogs = &container->read(ui_kit::fileDialogsProvider);
    }
    ui_kit::AdaptiveModalOptions options;
    options.size = ui_kit::AdaptiveModalSize::large;
    options.narrowPresentation = ui_kit::AdaptiveModalNarrowPresentation::fullScreen;
    const bool preview = args.trackActiveSession;
    // Captures by value, so building the page does not depend on this function's locals.
    auto factory = [args, given, fileDialogs](const ui_kit::ModalRouteSettings&) -> QWidget* {
        return new PublishLogViewerPage(args, given, fileDialogs);
    };
    try {
        // Only a preview with a container opens under the preview log surface id; exports, and
        // contexts without a container, take the plain modal.
        if (container != nullptr && preview) {
            co_await ui_kit::AdaptiveModal::open(*container, context,
                                                 ui_kit::AppModalSurfaceId::publishPreviewLogs,
                                                 QStringLiteral("/"), factory, options);
        } else {
            co_await ui_kit::AdaptiveModal::show(context, QStringLiteral("/"), factory, options);
        }
    } catch (...) {
        platform::Logging::logFailure(lcPublishLogViewer(),
                                      QStringLiteral("Opening the log viewer failed"),
                                      std::current_exception());
        if (guard)
            showNoActiveSessionToast(guard);
    }
}

QCoro::Task<void> PublishLogViewer::showPreviewSession(QWidget* context)
{
    QPointer<QWidget> guard(context);
    try {
        const std::optional<QString> path = co_await core_bridge::coreApi().publishPreviewLogPath();
        if (!guard)
            co_return;
        // No path and an empty path are treated alike: there is no session to show.
        if (!path || path->isEmpty()) {
            showNoActiveSessionToast(guard);
            co_return;
        }
        PublishLogViewerRouteArgs args;
        args.initialLogPath = *path;
        args.title = platform::localized("Preview logs", "预览日志");
        args.live = true;
        // Asks the core again on each call instead of capturing `path`, so the viewer can follow a
        // log file that changes while it is open.
        args.resolveLogPath = [] { return core_bridge::coreApi().publishPreviewLogPath(); };
        args.trackActiveSession = true;
        // Runs later, while the viewer is open, when the context may already be gone; hence the
        // captured QPointer.
        args.onNoActiveSession = [guard] {
            if (guard)
                showNoActiveSessionToast(guard);
        };
        co_await show(guard, std::move(args));
    } catch (...) {
        platform::Logging::logFailure(lcPublishLogViewer(),
                                      QStringLiteral("Opening the preview log failed"),
                                      std::current_exception());
    }
}

// Path and title are taken by value because the coroutine frame must own them:
// openPublishLogViewer drops the task and returns while the viewer is still open.
QCoro::Task<void> PublishLogViewer::showExportSession(QWidget* context, bool live, QString logPath,
                                                      QString title)
{
    PublishLogViewerRouteArgs args;
    args.initialLogPath = logPath;
    args.title = title;
    args.live = live;
    // A finished export gets no resolver, so its viewer keeps to the initial path.
    if (live)
        args.resolveLogPath = [] { return core_bridge::coreApi().publishExportLogPath(); };
    co_await show(context, std::move(args));
}

void openPublishLogViewer(QWidget* parent, const std::optional<QString>& exportLogPath,
                          bool exportRunning)
{
    if (parent == nullptr)
        return;
    // Three cases: no path opens the preview, an empty path opens nothing, and any other path
    // opens that export log. The returned tasks are dropped on purpose of running on: a QCoro task
    // starts at once and continues without an awaiter.
    if (!exportLogPath) {
        (void)PublishLogViewer::showPreviewSession(parent);
        return;
    }
    if (exportLogPath->isEmpty())
        return;
    (void)PublishLogViewer::showExportSession(parent, exportRunning, *exportLogPath,
                                              platform::localized("Export log", "导出日志"));
}

} // namespace mirt::publish
