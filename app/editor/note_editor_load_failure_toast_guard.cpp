/*
 * Decides whether a load failure may show a toast by comparing it with the last one allowed.
 */
#include "editor/note_editor_load_failure_toast_guard.h"

namespace mirt::editor {

bool NoteEditorLoadFailureToastGuard::allow(const QString& noteId, qint64 nowMs)
{
    // With a toast allowed at 1000, the same note is refused at 3999 and allowed at 4000. Before
    // the first toast no id matches.
    if (m_lastNoteId == noteId && nowMs - m_lastAtMs < kQuietTime.count())
        return false;
    m_lastNoteId = noteId;
    m_lastAtMs = nowMs;
    return true;
}

NoteEditorLoadFailureToastGuard& NoteEditorLoadFailureToastGuard::shared()
{
    static NoteEditorLoadFailureToastGuard guard;
    return guard;
}

} // namespace mirt::editor
