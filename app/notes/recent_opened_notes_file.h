#pragma once

#include "notes/recent_opened_note.h"

#include <QByteArray>
#include <nlohmann/json.hpp>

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

// One file serves every documents root the user opens: each entry written names its root in
// an extra member after the four of the format, which readers of the format ignore.
inline constexpr const char* kDocumentsRootKey = "documentsRoot";

struct RootedList {
    // The root's entries as `decode` reads them; an entry that names no root (written before
    // roots were recorded) counts as the reader's.
    RecentOpenedNoteList own;
    // The other roots' entries, kept as written.
    nlohmann::ordered_json others = nlohmann::ordered_json::array();
};

[[nodiscard]] RootedList decodeForRoot(const QByteArray& text, const QString& root);
// The root's entries stamped with it, merged with the others newest first.
[[nodiscard]] QByteArray encodeForRoot(const RecentOpenedNoteList& own, const QString& root,
                                       const nlohmann::ordered_json& others);

} // namespace RecentOpenedNotesFile

} // namespace mirt::notes
