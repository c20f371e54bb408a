#pragma once

#include <QMetaType>
#include <QString>
#include <optional>

namespace mirt::notes {

// How the preview page draws the note.
enum class NotePreviewRenderMode { webview, native };

// What the "preview" route shows: a note's title and text, with where it came from. A page
// that is not attached to the editor shows a snapshot of the text and does not follow it.
struct NotePreviewArgs {
    QString title;
    QString content;
    NotePreviewRenderMode renderMode = NotePreviewRenderMode::webview;
    std::optional<QString> noteId;
    bool isEditorAttached = false;
    bool isFloating = false;

    bool operator==(const NotePreviewArgs&) const = default;
};

} // namespace mirt::notes

Q_DECLARE_METATYPE(mirt::notes::NotePreviewArgs)
