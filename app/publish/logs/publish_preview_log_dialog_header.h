#pragma once

#include "publish/logs/publish_log_editor.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace mirt::platform {
class FileDialogs;
}

namespace mirt::publish {

// The entries of the header's more menu, in order.
enum class PublishPreviewLogMenuItem { wrap, scrollToEnd, refresh, download };

// The log viewer's header actions: Copy, the more menu (wrap, scroll to bottom, reload,
// download and the level filter) and Close. They act on the log editor found through the key
// and keep no log data of their own.
class PublishPreviewLogDialogHeader final {
public:
    // Copy, the more-menu button and the close button, in that order. `fileDialogs` may be null
    // (a download then reports the save as failed).
    [[nodiscard]] static QList<QWidget*> buildActions(QWidget* context, PublishLogEditorKey editorKey,
                                                      QString title, std::function<void()> onClose,
                                                      platform::FileDialogs* fileDialogs);

    // The header's menu choice on the editor found through the key.
    static void onMenuSelected(QWidget* context, const PublishLogEditorKey& editorKey,
                               const QString& title, platform::FileDialogs* fileDialogs,
                               PublishPreviewLogMenuItem item);
    static void copy(QWidget* context, const PublishLogEditorKey& editorKey);
    static QCoro::Task<void> downloadLogFile(QWidget* context, PublishLogEditorKey editorKey,
                                             QString title, platform::FileDialogs* fileDialogs);
    // "txt" for "*.log.txt" in any case; else the text after the last dot; else "log".
    [[nodiscard]] static QString fileExtension(const QString& fileName);
};

} // namespace mirt::publish
