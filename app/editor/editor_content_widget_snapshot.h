#pragma once

#include "editor/editor_ui_restore_request.h"
#include "editor/note_editor_state.h"

#include <QString>
#include <optional>

namespace mirt::editor {

class EditorStateNotifier;

// The inputs of one version of the editor content view that its controller compares when the
// host gives it new ones. `stateGeneration` stands for the note state object: it changes
// whenever the note editor state is replaced.
struct EditorContentWidgetSnapshot {
    NoteEditorState state;
    quint64 stateGeneration = 0;
    std::optional<QString> noteId;
    bool startsBlankNote = false;
    EditorStateNotifier* editorStateProvider = nullptr;
    std::optional<EditorUiRestoreRequest> uiRestoreRequest;
};

} // namespace mirt::editor
