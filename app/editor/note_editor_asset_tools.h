#pragma once
// The seam through which the editor tools add pictures and files to an open editor: the
// editor gives a host, the tools answer the paste of assets and take drops on the editor.
// The shell fills the slot; without it the editor pastes text only and has no picture
// commands.

#include "platform/provider.h"

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mirt::editor {

// What one open editor offers to the asset tools.
struct NoteEditorAssetHost {
    // The editor widget: drops land on it, toasts and overlays go to its window.
    QWidget* editor = nullptr;
    // Mounted and the note not in the trash.
    std::function<bool()> canInsert;
    std::function<bool()> isMounted;
    // Inserts at the selection as a template.
    std::function<void(const QString&)> insertMarkdown;
};

// The asset tools of one open editor; released with it.
class NoteEditorAssetTools {
public:
    virtual ~NoteEditorAssetTools() = default;
    // True when the clipboard's content was taken as pictures or files.
    virtual QCoro::Task<bool> handlePasteFromClipboard() = 0;
};

class NoteEditorAssetToolsSlot final {
public:
    using Apply = std::function<void(const QString&)>;

    std::function<std::shared_ptr<NoteEditorAssetTools>(NoteEditorAssetHost)> attach;
    // The insert-picture dialog and the gallery insert; `apply` takes the Markdown.
    std::function<void(QWidget* context, Apply apply)> showInsertImageDialog;
    std::function<void(QWidget* context, Apply apply)> insertImagesFromGallery;
};

inline const platform::Provider<NoteEditorAssetToolsSlot> noteEditorAssetToolsSlotProvider{
    "noteEditorAssetToolsSlotProvider"};

} // namespace mirt::editor
