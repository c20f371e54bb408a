/*
 * Picks the notes that match a typed query by plain substring search and supplies the title a row
 * shows.
 */
#include "notes/recent_opened_notes_filter.h"

#include "platform/localized_text.h"

namespace mirt::notes {

RecentOpenedNoteList RecentOpenedNotesFilter::apply(const RecentOpenedNoteList& notes,
                                                    const QString& query)
{
    // The query " Plan " becomes "plan" and so finds the title "Planning".
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty()) {
        return notes;
    }
    RecentOpenedNoteList matches;
    for (const RecentOpenedNote& note : notes) {
        if (note.titleSnapshot.trimmed().toLower().contains(needle) ||
            note.noteId.toLower().contains(needle)) {
            matches.append(note);
        }
    }
    return matches;
}

QString RecentOpenedNotesFilter::displayTitle(const RecentOpenedNote& note)
{
    // Only the display falls back to a substitute; the stored snapshot stays empty.
    const QString title = note.titleSnapshot.trimmed();
    return title.isEmpty() ? platform::localized("Untitled Document", "无标题文档") : title;
}

} // namespace mirt::notes
