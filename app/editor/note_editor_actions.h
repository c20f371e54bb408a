#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mirt::notes {
class RecentOpenedNotesNotifier;
}

namespace mirt::editor {

class LastEditorSessionManager;
class NoteEditorNotifier;

// Deletes or restores the open note and resets the editor afterwards. One per process.
class NoteEditorActions final {
public:
    struct Services {
        NoteEditorNotifier& editor;
        const LastEditorSessionManager& lastSession;
        // The note list's deletion and restoration through the core; both raise the failure.
        std::function<QCoro::Task<void>(QStringList noteIds, bool permanent)> deleteNotes;
        std::function<QCoro::Task<void>(QStringList noteIds)> restoreNotes;
        // May answer null once the state container is gone.
        std::function<notes::RecentOpenedNotesNotifier*()> recentNotes;
    };

    explicit NoteEditorActions(Services services) : m_services(std::move(services)) {}

    // Deletes the note (permanently for a note in the trash), drops it from the recent notes
    // and the last session. When it is the open note, its unsaved edits are saved first (to
    // the trash) or dropped (permanent), so a blank note can start afterwards; when they
    // cannot be saved nothing is deleted. Raises the failure after logging it.
    QCoro::Task<void> deleteAndUnlink(QString noteId, bool permanent);
    // Restores the note from the trash, records it as opened with the open note's title and
    // drops the last session. Raises the failure after logging it.
    QCoro::Task<void> restoreAndUnlink(QString noteId);
    // A blank note in the editor.
    QCoro::Task<void> clearEditorUiAfterUnlink();

private:
    QCoro::Task<void> clearLastEditorSessionOnly();

    Services m_services;
};

} // namespace mirt::editor
