#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"
#include "ui_kit/picker_search_query_history.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mirt::notes {

// A read-only copy of the note list's search history, newest first; a new value after every
// operation tells watchers the history changed.
struct NoteListSearchSessionState {
    QStringList entries;
    quint64 revision = 0;

    bool operator==(const NoteListSearchSessionState&) const = default;
};

// The search texts confirmed in the note list's search field, for the process's life, walked
// with Alt and the arrow keys.
class NoteListSearchSessionNotifier final
    : public platform::Notifier<NoteListSearchSessionState> {
    Q_OBJECT
public:
    NoteListSearchSessionNotifier() = default;

    // Stores the trimmed text first (an empty one is ignored) and ends the walk.
    void commitHistory(const QString& query);
    // The next older entry (the newest when no walk is under way); none past the oldest.
    [[nodiscard]] std::optional<QString> moveHistoryOlder();
    // The next newer entry; none without a walk or at the newest.
    [[nodiscard]] std::optional<QString> moveHistoryNewer();
    void clearHistoryCursor();

private:
    void publish();

    ui_kit::PickerSearchQueryHistory m_history;
};

inline const platform::Provider<NoteListSearchSessionNotifier> noteListSearchSessionProvider{
    "noteListSearchSessionProvider"};

} // namespace mirt::notes
