/*
 * Passes each history operation to the query history and then publishes a fresh snapshot of its
 * entries.
 */
#include "notes/note_list_search_session_notifier.h"

namespace mirt::notes {

void NoteListSearchSessionNotifier::publish()
{
    // The revision rises even when the entries are unchanged, so the new state still compares
    // unequal to the old one.
    setState(NoteListSearchSessionState{m_history.history(), state().revision + 1});
}

void NoteListSearchSessionNotifier::commitHistory(const QString& query)
{
    m_history.commit(query);
    publish();
}

std::optional<QString> NoteListSearchSessionNotifier::moveHistoryOlder()
{
    std::optional<QString> entry = m_history.moveOlder();
    publish();
    return entry;
}

std::optional<QString> NoteListSearchSessionNotifier::moveHistoryNewer()
{
    std::optional<QString> entry = m_history.moveNewer();
    publish();
    return entry;
}

void NoteListSearchSessionNotifier::clearHistoryCursor()
{
    m_history.resetCursor();
    publish();
}

} // namespace mirt::notes
