/*
 * Edits the ordered id list by building a changed copy and passing it to setState; toggle decides
 * by membership and leaves the change to add or remove.
 */
#include "notes/selected_note_ids_notifier.h"

namespace mirt::notes {

void SelectedNoteIdsNotifier::add(const QString& id)
{
    if (!state().contains(id)) {
        setState(state() + QStringList{id});
    }
}

void SelectedNoteIdsNotifier::remove(const QString& id)
{
    QStringList ids = state();
    ids.removeAll(id);
    setState(std::move(ids));
}

void SelectedNoteIdsNotifier::toggle(const QString& id)
{
    if (state().contains(id)) {
        remove(id);
    } else {
        add(id);
    }
}

} // namespace mirt::notes
