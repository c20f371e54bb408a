#pragma once

#include "notes/editor_ui_state.h"
#include "notes/recent_notes_environment.h"
#include "notes/recent_opened_note.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace mirt::notes {

// The recently opened notes in their JSON file. Holds nothing of its own: every instance works
// on the same file through the one process-wide chain (RecentNotesIoChain), so operations of
// different instances never interleave and each result reflects everything queued before it.
// No operation fails towards its caller: failures are logged and answered with the list read
// afresh. Every change rewrites the file atomically.
class RecentOpenedNotesRepository final {
public:
    static constexpr qsizetype kMaxEntries = 100;

    explicit RecentOpenedNotesRepository(RecentNotesEnvironment environment);

    [[nodiscard]] QCoro::Task<RecentOpenedNoteList> load() const;
    // Puts the note first with the current time, keeping its view state; at most one entry per
    // id and 100 entries. A blank id only loads.
    [[nodiscard]] QCoro::Task<RecentOpenedNoteList> recordOpened(QString noteId,
                                                                 QString titleSnapshot) const;
    // Stores the view state on every entry of the (trimmed) id, their places and times kept
    // and the title stored trimmed; a note not listed is put first with the current time.
    [[nodiscard]] QCoro::Task<RecentOpenedNoteList>
    updateEditorState(EditorUiState editorState, QString noteId, QString titleSnapshot) const;
    // Drops the entries of the (trimmed, non-blank) ids and rewrites the file.
    [[nodiscard]] QCoro::Task<RecentOpenedNoteList> removeAll(QStringList noteIds) const;
    // Writes the empty list. The file stays (as "[]"), so the older location is not copied
    // over it again.
    [[nodiscard]] QCoro::Task<void> clear() const;

    // Completes once every operation queued before the call has finished.
    [[nodiscard]] static QCoro::Task<void> waitForPendingIo();

private:
    RecentNotesEnvironment m_environment;
};

} // namespace mirt::notes
