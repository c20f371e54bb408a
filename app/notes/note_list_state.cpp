/*
 * Computes where the next page starts, as a row count or a row id.
 */
#include "notes/note_list_state.h"

namespace mirt::notes {

namespace {

constexpr qsizetype kOffsetCap = 1000;

} // namespace

std::optional<QString> computeNoteListNextCursor(qsizetype count, NoteListCursorMode mode,
                                                 const std::vector<core_bridge::NoteItem>& page)
{
    if (page.empty()) {
        return std::nullopt;
    }
    // With 900 rows held, a page of 100 totals 1000 and still gives "1000"; a page of 101 gives
    // its last id.
    const qsizetype total = count + static_cast<qsizetype>(page.size());
    if (mode == NoteListCursorMode::offsetOnly || total <= kOffsetCap) {
        return QString::number(total);
    }
    return page.back().id;
}

} // namespace mirt::notes
