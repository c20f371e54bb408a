#pragma once

#include "publish/logs/publish_log_editor.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mirt::publish {

// What one viewer shows.
struct PublishLogViewerRouteArgs {
    std::optional<QString> initialLogPath;
    QString title;
    // Asks `resolveLogPath` for the file at every read; else keeps to `initialLogPath`.
    bool live = false;
    PublishLogEditor::Resolver resolveLogPath;
    // Closes the viewer when the resolver answers none (the session is gone).
    bool trackActiveSession = false;
    std::function<void()> onNoActiveSession;
};

// The one viewer of the core's preview and export logs: a large adaptive modal (full screen on
// narrow windows) with the log editor, its header actions and its find bar.
class PublishLogViewer final {
public:
    // Opens the viewer over the window of `context`; completes when it closes. `services`
    // replaces the reader and timers (tests); the preferences come from the context's
    // container when not given.
    static QCoro::Task<void> show(QWidget* context, PublishLogViewerRouteArgs args,
                                  std::optional<PublishLogEditor::Services> services = {});
    // The running preview's log, followed live; closes when the preview stops.
    static QCoro::Task<void> showPreviewSession(QWidget* context);
    // An export's log, followed while `live` (the export still runs).
    static QCoro::Task<void> showExportSession(QWidget* context, bool live, QString logPath,
                                               QString title);
    // The toast of a viewer that has no preview to show.
    static void showNoActiveSessionToast(QWidget* context);
};

// What the site list's "Logs" and the export dialog's "View log" call: `exportLogPath` none
// opens the running preview's log; given, that export log ("Export log"), live while
// `exportRunning`.
void openPublishLogViewer(QWidget* parent, const std::optional<QString>& exportLogPath = {},
                          bool exportRunning = false);

} // namespace mirt::publish
