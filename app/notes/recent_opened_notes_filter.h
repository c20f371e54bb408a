#pragma once

#include "notes/recent_opened_note.h"

namespace mirt::notes {

// The recent-notes switcher's matching rules.
class RecentOpenedNotesFilter final {
public:
    // The entries, in their order, whose trimmed title or whose id contains the query trimmed,
    // ignoring letter case; every entry for a blank query. The fallback title shown for an
    // untitled note is not matched.
    [[nodiscard]] static RecentOpenedNoteList apply(const RecentOpenedNoteList& notes,
                                                    const QString& query);
    // The row's title: the trimmed title, or "Untitled Document" when that is empty.
    [[nodiscard]] static QString displayTitle(const RecentOpenedNote& note);
};

} // namespace mirt::notes
