/*
 * Records the leaving of an editor in awaited steps, each starting only after the one before has
 * completed, with the flush last. An exception skips the steps that remain and is caught here. The
 * parameters are taken by value because the coroutine may outlive the caller's objects once it
 * suspends.
 */
#include "editor/editor_leave_persist.h"

#include "platform/logging.h"

namespace mirt::editor {

MIRT_LOGGING_CATEGORY(lcLeavePersist, "mirt.editor.leave")

QCoro::Task<void> EditorLeavePersist::persistAsync(FlushRecentOpenedNotes flush,
                                                   PersistUiStateForNote persist,
                                                   LastEditorSessionManager lastSession,
                                                   EditorLeaveSnapshot snapshot)
{
    try {
        // A missing id and one of only whitespace both count as no note.
        const QString id = snapshot.noteId.value_or(QString()).trimmed();
        if (!id.isEmpty() && persist) {
            co_await persist(id, snapshot.titleSnapshot, snapshot.editorState,
                             snapshot.intent == EditorLeaveIntent::leaveToList
                                 ? QStringLiteral("leave_editor")
                                 : QStringLiteral("layout_handoff"));
        }
        // A handoff without a note clears the session too, so an empty id is not stored as the
        // last editor.
        if (snapshot.intent == EditorLeaveIntent::leaveToList || id.isEmpty()) {
            co_await lastSession.clear();
        } else {
            co_await lastSession.setLastEditor(id);
        }
        if (flush) {
            co_await flush();
        }
    } catch (...) {
        platform::Logging::logFailure(lcLeavePersist(),
                                      "EditorLeavePersist failed intent=" +
                                          toString(snapshot.intent),
                                      std::current_exception());
    }
}

} // namespace mirt::editor
