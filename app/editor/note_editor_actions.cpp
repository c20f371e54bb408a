/*
 * Deletes or restores a note and then brings the recent list and the stored last session in line
 * with it. The note operation comes first, so when it fails the other two stay untouched and the
 * error reaches the caller after being logged.
 */
#include "editor/note_editor_actions.h"

#include "editor/last_editor_session_manager.h"
#include "editor/note_editor_notifier.h"
#include "notes/recent_opened_notes_notifier.h"
#include "platform/logging.h"

#include <stdexcept>

namespace mirt::editor {

MIRT_LOGGING_CATEGORY(lcEditorActions, "mirt.editor.actions")

QCoro::Task<void> NoteEditorActions::deleteAndUnlink(QString noteId, bool permanent)
{
    const QString id = noteId.trimmed();
    if (id.isEmpty()) {
        co_return;
    }
    try {
        // Settles the open note's edits before it goes: a permanent deletion discards them, any
        // other must save them first. A failed save throws here, before anything is deleted.
        if (m_services.editor.currentNoteId() == id) {
            if (permanent) {
                m_services.editor.discardUnsavedChangesOf(id);
            } else if (!co_await m_services.editor.flushUnsavedBeforeSessionTransition()) {
                throw std::runtime_error("the open note has changes that could not be saved");
            }
        }
        co_await m_services.deleteNotes({id}, permanent);
        if (notes::RecentOpenedNotesNotifier* recent =
                m_services.recentNotes ? m_services.recentNotes() : nullptr) {
            co_await recent->removeAll({id});
        }
    } catch (...) {
        platform::Logging::logFailure(lcEditorActions(), QStringLiteral("删除笔记失败: ") + id,
                                      std::current_exception());
        // Rethrown, so the session below is cleared only after the deletion and the recent list
        // both succeeded.
        throw;
    }
    co_await clearLastEditorSessionOnly();
}

QCoro::Task<void> NoteEditorActions::restoreAndUnlink(QString noteId)
{
    const QString id = noteId.trimmed();
    if (id.isEmpty()) {
        co_return;
    }
    const auto& detail = m_services.editor.state().noteDetail;
    // Copied before the first co_await, because the editor state may change while this coroutine
    // is suspended. Empty when no note detail is loaded.
    const QString title = detail ? detail->title : QString();
    try {
        co_await m_services.restoreNotes({id});
        if (notes::RecentOpenedNotesNotifier* recent =
                m_services.recentNotes ? m_services.recentNotes() : nullptr) {
            co_await recent->recordOpened(id, title);
        }
    } catch (...) {
        platform::Logging::logFailure(lcEditorActions(), QStringLiteral("恢复笔记失败: ") + id,
                                      std::current_exception());
        throw;
    }
    co_await clearLastEditorSessionOnly();
}

// Neither deleting nor restoring calls this; a caller that wants a blank editor afterwards has to
// ask for it.
QCoro::Task<void> NoteEditorActions::clearEditorUiAfterUnlink()
{
    co_await m_services.editor.startBlankNoteSession();
}

QCoro::Task<void> NoteEditorActions::clearLastEditorSessionOnly()
{
    // The manager logs its own failures and never raises.
    co_await m_services.lastSession.clear();
}

} // namespace mirt::editor
