#pragma once

#include "notes/recent_notes_environment.h"
#include "notes/recent_opened_note.h"
#include "notes/recent_opened_notes_repository.h"
#include "platform/notifier.h"
#include "platform/provider.h"
#include "platform/provider_container.h"

#include <qcoro/qcorotask.h>

namespace mirt::notes {

// The recently opened notes as screens see them, newest first. Starts empty and loads the
// file once, right after it is made; every operation sets the list its repository call
// answered. Failures are logged and leave the list as it was. GUI thread only.
class RecentOpenedNotesNotifier final : public platform::Notifier<RecentOpenedNoteList> {
    Q_OBJECT
public:
    explicit RecentOpenedNotesNotifier(RecentNotesEnvironment environment);

    // Reloads the list from the file; a failure gives the empty list.
    QCoro::Task<void> refresh();
    QCoro::Task<void> recordOpened(QString noteId, QString titleSnapshot);
    QCoro::Task<void> removeAll(QStringList noteIds);
    QCoro::Task<void> clear();
    // The list the note editor got from its own repository's updateEditorState.
    void replaceList(RecentOpenedNoteList notes) { setState(std::move(notes)); }

    [[nodiscard]] const RecentOpenedNotesRepository& repository() const { return m_repository; }

private:
    QCoro::Task<void> loadFromStorage();

    RecentOpenedNotesRepository m_repository;
};

inline const platform::Provider<RecentOpenedNotesNotifier> recentOpenedNotesProvider{
    "recentOpenedNotesProvider", [](platform::ProviderContainer& container) {
        return std::make_unique<RecentOpenedNotesNotifier>(
            container.read(recentNotesEnvironmentProvider));
    }};

} // namespace mirt::notes
