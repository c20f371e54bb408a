#pragma once

#include "core_bridge/note_records.h"
#include "notes/note_list_search_marks.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <optional>
#include <vector>

namespace mirt::notes {

// What the list tells one row about the list's state for its note.
struct NoteListRowFlags {
    bool selected = false;
    bool opened = false;
    bool highlighted = false;
    bool inTrash = false;
    bool searching = false;
    bool selectionMode = false;
    // An open row menu acts on the note: the row is outlined while it shows.
    bool menuTarget = false;

    bool operator==(const NoteListRowFlags&) const = default;
};

enum class NoteListRowBackground { none, highlight, opened, selected };

// The texts and marks a row shows, decided from its note and flags; painting and hit testing
// read only this.
struct NoteListRowContent {
    static constexpr int kMaxChips = 3;

    QString title;
    // Pinned outside search and trash: the title takes the primary colour.
    bool titleInPrimary = false;
    bool showPin = false;
    // None: the row has no summary part.
    std::optional<std::vector<SearchMarkSpan>> summary;
    QString timeText;
    // The time is the deletion time, shown after a bin.
    bool showBin = false;
    // Non-empty when the space label is shown.
    QString spaceName;
    // The full tag paths of the shown chips, in the note's order.
    QStringList chips;
    bool moreTags = false;

    [[nodiscard]] static NoteListRowContent build(const core_bridge::NoteItem& note,
                                                  const NoteListRowFlags& flags);
    // The same against a given zone and current time (tests pin both).
    [[nodiscard]] static NoteListRowContent build(const core_bridge::NoteItem& note,
                                                  const NoteListRowFlags& flags,
                                                  const QTimeZone& zone, const QDateTime& now);

    [[nodiscard]] static NoteListRowBackground background(const NoteListRowFlags& flags);
};

} // namespace mirt::notes
