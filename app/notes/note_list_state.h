#pragma once

#include "notes/note_rows.h"

#include <QString>
#include <exception>
#include <optional>

namespace mirt::notes {

// The note list's rows in the core's order with their paging state. An immutable value.
struct NoteListState {
    NoteRows items;
    // Asks the core for the next page; none before the first page.
    std::optional<QString> cursor;
    bool isLoading = false;
    // The last page came back empty, or the core is not ready: nothing more to load.
    bool isLoadCompleted = false;
    // The search text the list was last refreshed with; none when it is not a search.
    std::optional<QString> searchQuery;
    // The failure of the last page request.
    std::exception_ptr loadError;

    // No rows, idle, not complete and no error: the home screen starts the first load.
    [[nodiscard]] bool needsFirstLoad() const
    {
        return items.isEmpty() && !isLoading && !isLoadCompleted && !loadError;
    }

    // A page of the listing has come back (it may have been empty): rows put in from outside
    // the listing now have the listed rows to take their place among.
    [[nodiscard]] bool hasListedPage() const
    {
        return !items.isEmpty() || cursor.has_value() || isLoadCompleted;
    }

    bool operator==(const NoteListState&) const = default;
};

// How the next page is asked for: plain listings switch from row offsets to the last row's id
// after 1,000 rows; searches page by offset throughout.
enum class NoteListCursorMode { keysetAfterOffsetCap, offsetOnly };

// The cursor of the page after `page`, with `count` rows held before it; none for an empty
// page.
[[nodiscard]] std::optional<QString>
computeNoteListNextCursor(qsizetype count, NoteListCursorMode mode,
                          const std::vector<core_bridge::NoteItem>& page);

} // namespace mirt::notes
