#pragma once

#include "notes/recent_opened_note.h"

#include <QByteArray>

namespace mirt::notes {

// The text of the recent-notes file: one JSON array in UTF-8, newest first.
namespace RecentOpenedNotesFile {

inline constexpr const char* kFileName = "recent_opened_notes.json";

// Two-space indentation, ": " after keys, nulls written, non-ASCII text unescaped, no final
// line break; the empty list is "[]".
[[nodiscard]] QByteArray encode(const RecentOpenedNoteList& notes);
// Every readable entry, sorted newest first (equal times keep the file's order). Blank text,
// text that is not JSON and a top level that is not an array read as the empty list;
// unreadable entries are logged and skipped whole. Duplicates and length are left as they are.
[[nodiscard]] RecentOpenedNoteList decode(const QByteArray& text);

} // namespace RecentOpenedNotesFile

} // namespace mirt::notes
