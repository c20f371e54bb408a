#pragma once

#include "editor/editor_leave_intent.h"
#include "notes/editor_ui_state.h"

#include <QString>
#include <optional>

namespace mirt::editor {

// What the editor was showing at the moment it was left, taken once.
struct EditorLeaveSnapshot {
    EditorLeaveIntent intent = EditorLeaveIntent::leaveToList;
    // The editor's bound note, else the opened-note id.
    std::optional<QString> noteId;
    QString titleSnapshot;
    notes::EditorUiState editorState;
};

} // namespace mirt::editor
