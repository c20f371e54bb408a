#pragma once

#include "notes/note_preview_args.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

namespace mirt::platform {
class ProviderContainer;
}
namespace mirt::preview {
class NotePreviewScreen;
}

namespace mirt::shell {

// Joins the note preview screen to the shell: the desktop layout's preview panel flag, the
// router for the PDF export, the back button and the in-app browser, the documents root (sharing
// and the screenshot's scratch folder), the file dialogs (screenshot) and the editor's analysis.
class NotePreviewScreenBuilder final {
public:
    // `latestContentHash`: the editor's analysis of its current text (empty: not checked).
    [[nodiscard]] static preview::NotePreviewScreen*
    build(platform::ProviderContainer& container, notes::NotePreviewArgs args,
          std::function<std::optional<uint64_t>()> latestContentHash = {}, QWidget* parent = nullptr);
    // The preview beside the editor (or floating over it) for the note being edited.
    [[nodiscard]] static preview::NotePreviewScreen*
    buildEditorAttached(platform::ProviderContainer& container, const std::optional<QString>& noteId,
                        bool floating, std::function<std::optional<uint64_t>()> latestContentHash,
                        QWidget* parent = nullptr);
    [[nodiscard]] static bool isNotePreviewArgs(const QVariant& extra);
};

} // namespace mirt::shell
