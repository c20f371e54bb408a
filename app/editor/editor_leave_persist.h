#pragma once

#include "editor/editor_leave_snapshot.h"
#include "editor/last_editor_session_manager.h"

#include <functional>
#include <qcoro/qcorotask.h>

namespace mirt::editor {

// Stores the view state and the last session when the user leaves the editor. Runs in the
// background on copies of everything it is given, so the editor view may go at once.
class EditorLeavePersist final {
public:
    // Waits until every queued write of the recent-notes store has finished.
    using FlushRecentOpenedNotes = std::function<QCoro::Task<void>()>;
    // Stores one note's view state with its title and the reason.
    using PersistUiStateForNote = std::function<QCoro::Task<void>(
        QString noteId, QString titleSnapshot, notes::EditorUiState editorState, QString reason)>;

    EditorLeavePersist() = delete;

    // The view state with "leave_editor" or "layout_handoff"; the last session removed when
    // leaving to the list, else kept on the note; then the recent-notes store flushed. Never
    // raises: a failure is logged and ends the run.
    static QCoro::Task<void> persistAsync(FlushRecentOpenedNotes flush,
                                          PersistUiStateForNote persist,
                                          LastEditorSessionManager lastSession,
                                          EditorLeaveSnapshot snapshot);
};

} // namespace mirt::editor
