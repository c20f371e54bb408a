/*
 * Reduces a note and the list's flags to plain values that a row can show without going back to
 * the note, and picks the single background a row gets when several flags are set at once.
 */
#include "notes/note_list_row_content.h"

#include "ui_kit/date_time_format.h"

namespace mirt::notes {

namespace {

ui_kit::DateTimeFormatOptions rowTimeOptions()
{
    return {.includeSeconds = false, .omitCurrentDate = true, .omitCurrentYear = true};
}

} // namespace

NoteListRowContent NoteListRowContent::build(const core_bridge::NoteItem& note,
                                             const NoteListRowFlags& flags)
{
    return build(note, flags, QTimeZone::systemTimeZone(), QDateTime::currentDateTime());
}

NoteListRowContent NoteListRowContent::build(const core_bridge::NoteItem& note,
                                             const NoteListRowFlags& flags,
                                             const QTimeZone& zone, const QDateTime& now)
{
    NoteListRowContent content;
    content.title = note.title;
    content.showPin = note.isPinned();
    content.titleInPrimary = note.isPinned() && !flags.searching && !flags.inTrash;

    // An empty summary falls through to the snippet. With neither, the optional stays unset and
    // the row layout leaves out the part together with its gap.
    if (!note.summary.isEmpty()) {
        content.summary = splitSearchMarks(note.summary);
    } else if (note.snippet) {
        content.summary = splitSearchMarks(*note.snippet);
    }

    // Requires a deletion time, which keeps the dereference on the next line valid; a trashed note
    // without one shows its update time and no bin.
    content.showBin = flags.inTrash && note.deletedAt.has_value();
    const QString& time = content.showBin ? *note.deletedAt : note.updatedAt;
    content.timeText = ui_kit::DateTimeFormat::formatDateTime(time, rowTimeOptions(), zone, now);

    content.spaceName = note.spaceName.value_or(QString());
    const std::vector<QString>& tags = note.tags.value();
    const qsizetype shown = std::min<qsizetype>(static_cast<qsizetype>(tags.size()), kMaxChips);
    for (qsizetype i = 0; i < shown; ++i) {
        content.chips << tags[static_cast<size_t>(i)];
    }
    content.moreTags = static_cast<qsizetype>(tags.size()) > kMaxChips;
    return content;
}

NoteListRowBackground NoteListRowContent::background(const NoteListRowFlags& flags)
{
    // Opened and selected need opposite values of selectionMode and cannot both apply, so only
    // this test depends on its place: a highlighted row that is also opened shows the highlight.
    if (flags.highlighted) {
        return NoteListRowBackground::highlight;
    }
    if (flags.opened && !flags.selectionMode) {
        return NoteListRowBackground::opened;
    }
    if (flags.selected && flags.selectionMode) {
        return NoteListRowBackground::selected;
    }
    return NoteListRowBackground::none;
}

} // namespace mirt::notes
