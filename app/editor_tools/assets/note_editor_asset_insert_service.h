#pragma once
// Paste and drop of pictures and files for one open editor: each is staged, stored by content
// and inserted as Markdown at the selection, one paragraph per item. Notes in the trash take
// none. Batches longer than 300 ms show a processing overlay.

#include "editor_tools/assets/vesko_asset_environment.h"
#include "editor_tools/assets/vesko_asset_upload_coordinator.h"

#include <QList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QByteArray;

namespace mirt::editor_tools {

class NoteEditorAssetInsertService final
    : public std::enable_shared_from_this<NoteEditorAssetInsertService> {
public:
    static constexpr int kBatchLimit = 9;
    static constexpr std::chrono::milliseconds kOverlayDelay{300};

    struct Callbacks {
        // The editor is mounted and the note is not in the trash.
        std::function<bool()> canInsert;
        // The editor's widget: toasts and the overlay go to its window.
        std::function<QWidget*()> contextProvider;
        std::function<bool()> isMounted;
        // Inserts at the selection as a template (the caret ends after the text).
        std::function<void(const QString&)> insertMarkdown;
    };

    // Clipboard picture formats, in the order they are tried.
    static const QStringList& clipboardPictureFormats();

    // Made shared: a paste or drop keeps the service while it runs.
    static std::shared_ptr<NoteEditorAssetInsertService> create(VeskoAssetEnvironment environment,
                                                                Callbacks callbacks);

    // True when the clipboard's content was taken as assets (also when none could be stored:
    // the error toast shows and no text is pasted); false lets the editor paste the text.
    QCoro::Task<bool> handlePasteFromClipboard();
    // Adds the dropped local files (folders and blank paths left out).
    QCoro::Task<void> handleDroppedItems(QList<QUrl> items);

private:
    using Work = std::function<QCoro::Task<std::optional<QStringList>>()>;

    NoteEditorAssetInsertService(VeskoAssetEnvironment environment, Callbacks callbacks);

    QCoro::Task<void> processAndInsert(Work work);
    QCoro::Task<std::optional<QStringList>> processClipboardImage(QByteArray bytes,
                                                                  QString extension);
    QCoro::Task<std::optional<QStringList>> processFilePaths(QStringList paths);
    [[nodiscard]] bool mounted() const;

    VeskoAssetEnvironment m_environment;
    Callbacks m_callbacks;
    VeskoAssetUploadCoordinator m_coordinator;
};

} // namespace mirt::editor_tools
