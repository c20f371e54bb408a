#pragma once

#include "notes/editor_ui_state.h"

#include <QString>
#include <optional>

namespace mirt::editor {

// What a host screen asks of the editor view: put back a note's view state.
struct EditorUiRestoreRequest {
    // Rises by one per request of a host; only a token above the last applied one is applied.
    qint64 token = 0;
    QString noteId;
    // The opening source ("open_note", "app_restore", "new_note", "share", "share_intent",
    // "quick_action") or "layout_handoff".
    QString reason;
    // A record to restore; none: look it up in the recent notes.
    std::optional<notes::EditorUiState> editorState;

    bool operator==(const EditorUiRestoreRequest&) const = default;
};

} // namespace mirt::editor
