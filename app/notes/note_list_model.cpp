/*
 * Turns the note list state into the rows of a list view and tells the view exactly which rows
 * moved. Lookups read the held copy of the state, not the notifier, so the row count changes only
 * between matching begin and end calls. A notes change runs through a re-entry guard into the step
 * that compares held and new rows and picks insertion, removal or reset. Changes of selection,
 * opened note, search, trash, menu or space names leave the rows in place and just announce them
 * as changed.
 */
#include "notes/note_list_model.h"

#include "notes/note_list_notifier.h"
#include "notes/note_list_panel_texts.h"
#include "notes/note_list_row_content.h"
#include "notes/note_selection_mode_notifier.h"
#include "notes/opened_note_id_notifier.h"
#include "notes/selected_note_ids_notifier.h"
#include "platform/localized_text.h"

namespace mirt::notes {

namespace {

// What a screen reader reads for a note's row: its title, or the text the row shows in its
// place, and its time.
QString rowReading(const core_bridge::NoteItem& note)
{
    // Built with default flags, so the spoken text does not vary with search, selection or trash
    // state.
    const NoteListRowContent content = NoteListRowContent::build(note, {});
    QString lead = content.title.trimmed();
    // A title of only spaces counts as empty here. The summary's spans are then joined without
    // their marks, and line breaks and runs of spaces shrink to single spaces.
    if (lead.isEmpty() && content.summary) {
        for (const SearchMarkSpan& span : *content.summary) {
            lead += span.text;
        }
        lead = lead.simplified();
    }
    return lead.isEmpty() ? content.timeText : lead + QStringLiteral(", ") + content.timeText;
}

} // namespace

// The state is copied at construction, so rows that exist already need no change signal to appear.
NoteListModel::NoteListModel(Sources sources, QObject* parent)
    : QAbstractListModel(parent), m_sources(sources), m_shown(sources.notes.state())
{
    connect(&m_sources.notes, &platform::NotifierBase::changed, this,
            &NoteListModel::onNotesChanged);
    for (platform::NotifierBase* holder :
         {static_cast<platform::NotifierBase*>(&m_sources.openedNote),
          static_cast<platform::NotifierBase*>(&m_sources.selectedNotes),
          static_cast<platform::NotifierBase*>(&m_sources.selectionMode)}) {
        connect(holder, &platform::NotifierBase::changed, this,
                &NoteListModel::refreshAllEntries);
    }
}

int NoteListModel::extraEntries(const NoteListState& state)
{
    // Gives 0, 1 or 2. An empty list that finished loading gets no end entry.
    return (state.isLoading ? 1 : 0) + (state.isLoadCompleted && !state.items.isEmpty() ? 1 : 0);
}

int NoteListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, being a row itself, has no children.
    if (parent.isValid()) {
        return 0;
    }
    return static_cast<int>(m_shown.items.size()) + extraEntries(m_shown);
}

NoteListModel::EntryKind NoteListModel::kindAt(int row) const
{
    if (row < 0 || row >= rowCount()) {
        return EntryKind::none;
    }
    if (row < m_shown.items.size()) {
        return EntryKind::note;
    }
    // The loading entry comes first when both would show.
    if (row == m_shown.items.size() && m_shown.isLoading) {
        // With 30 notes and both extras, row 30 is the loading entry and row 31 the end; with only
        // the end entry, it is row 30.
        return EntryKind::loading;
    }
    return EntryKind::end;
}

const core_bridge::NoteItem& NoteListModel::noteAt(int row) const
{
    if (row < 0 || row >= m_shown.items.size()) {
        // Static, so the returned reference stays valid. A reference to a held note lasts only as
        // long as the held rows do, so copy what must outlive an update.
        static const core_bridge::NoteItem kNoNote;
        return kNoNote;
    }
    return m_shown.items.at(row);
}

NoteListRowFlags NoteListModel::flagsAt(int row) const
{
    const core_bridge::NoteItem& note = noteAt(row);
    const bool selectionMode = m_sources.selectionMode.state();
    const auto& opened = m_sources.openedNote.state();
    // An empty id marks the placeholder note, which must not match an id list or a highlight by
    // accident.
    const bool held = !note.id.isEmpty();
    return {
        .selected = held && m_sources.selectedNotes.state().contains(note.id),
        .opened = held && opened.has_value() && *opened == note.id,
        .highlighted = held && !selectionMode && m_highlight == row,
        .inTrash = m_inTrash,
        .searching = m_searching,
        .selectionMode = selectionMode,
        .menuTarget = held && m_menuTargets.contains(note.id),
    };
}

QString NoteListModel::spaceNameAt(int row) const
{
    const core_bridge::NoteItem& note = noteAt(row);
    if (note.spaceId) {
        if (const auto listed = m_spaceNames.constFind(*note.spaceId);
            listed != m_spaceNames.constEnd()) {
            return *listed;
        }
    }
    return note.spaceName.value_or(QString());
}

QVariant NoteListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const EntryKind kind = kindAt(index.row());
    if (role == kindRole) {
        return static_cast<int>(kind);
    }
    if (kind != EntryKind::note) {
        // The rows after the notes read as what they show: the end mark, or that more load.
        if (role != Qt::AccessibleTextRole) {
            return {};
        }
        if (kind == EntryKind::end) {
            return NoteListPanelTexts::endMarker(noteCount());
        }
        return kind == EntryKind::loading ? platform::localized("Loading…", "加载中…") : QString();
    }
    switch (role) {
    case Qt::DisplayRole:
        return noteAt(index.row()).title;
    case Qt::AccessibleTextRole:
        return rowReading(noteAt(index.row()));
    case noteIdRole:
        return noteAt(index.row()).id;
    default:
        return {};
    }
}

void NoteListModel::setHighlight(std::optional<qsizetype> index)
{
    if (m_highlight == index) {
        return;
    }
    const auto previous = m_highlight;
    // Stored before the signals, because a view may ask for the flags while it handles them. Both
    // the row losing the highlight and the one gaining it are announced; an index outside the
    // notes is kept but announces nothing.
    m_highlight = index;
    for (const auto& row : {previous, index}) {
        if (row && *row >= 0 && *row < m_shown.items.size()) {
            const QModelIndex at = this->index(static_cast<int>(*row));
            emit dataChanged(at, at);
        }
    }
}

void NoteListModel::setSearching(bool searching)
{
    if (m_searching != searching) {
        m_searching = searching;
        refreshAllEntries();
    }
}

void NoteListModel::setInTrash(bool inTrash)
{
    if (m_inTrash != inTrash) {
        m_inTrash = inTrash;
        refreshAllEntries();
    }
}

void NoteListModel::setMenuTargets(const QStringList& ids)
{
    if (m_menuTargets != ids) {
        m_menuTargets = ids;
        refreshAllEntries();
    }
}

void NoteListModel::setSpaceNames(QHash<QString, QString> names)
{
    if (m_spaceNames != names) {
        m_spaceNames = std::move(names);
        refreshAllEntries();
    }
}

void NoteListModel::refreshAllEntries()
{
    // Without rows, the last index would be row -1, which is not a valid range to announce.
    if (rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1));
    }
}

void NoteListModel::onNotesChanged()
{
    // A change arriving in the middle of an update is only noted, since a nested begin and end
    // pair would break the view's row bookkeeping. Several such changes cost one more pass, as
    // each pass reads the latest state.
    if (m_following) {
        m_followAgain = true;
        return;
    }
    m_following = true;
    do {
        // Cleared before the pass, so a change that arrives during it asks for another.
        m_followAgain = false;
        followNotes();
    } while (m_followAgain);
    m_following = false;
}

void NoteListModel::followNotes()
{
    // Copies: whatever the views do while they hear of this update, the rows it moves from
    // and to stay the ones it began with.
    const NoteListState next = m_sources.notes.state();
    const NoteRows before = m_shown.items;
    const NoteRows& after = next.items;
    const qsizetype oldCount = before.size();
    // The rows held before are still the first rows: the same sequence, a page appended to
    // it, or rows patched in place. Checked at both ends of the old rows, never by walking.
    const bool keepsPrefix =
        after.size() >= oldCount &&
        (oldCount == 0 ? false
                       : after.at(0).id == before.at(0).id &&
                             after.at(oldCount - 1).id == before.at(oldCount - 1).id);
    // Empty before and after is no reset either: it falls through, and only the loading entry may
    // come or go.
    if (!keepsPrefix && !(oldCount == 0 && after.isEmpty())) {
        if (oldCount == 0) {
            // First rows: insert rather than reset, for the same reason as appending.
            const int oldExtra = extraEntries(m_shown);
            if (oldExtra > 0) {
                beginRemoveRows({}, 0, oldExtra - 1);
                m_shown.items = NoteRows();
                // Clearing the flags makes the row count drop by exactly the removed entries
                // before the removal ends.
                m_shown.isLoading = false;
                m_shown.isLoadCompleted = false;
                endRemoveRows();
            }
            // At least 1 here, because this branch is reached only with new notes present.
            const int newTotal = static_cast<int>(after.size()) + extraEntries(next);
            beginInsertRows({}, 0, newTotal - 1);
            m_shown = next;
            endInsertRows();
            return;
        }
        beginResetModel();
        m_shown = next;
        endResetModel();
        return;
    }
    // Only the pages that are not the very ones shown before can hold changed rows.
    const std::vector<std::pair<qsizetype, qsizetype>> changed = after.changedSince(before);
    // The extras sit right after the notes, so they go first and new notes can be inserted at the
    // old end. With 50 notes and a loading entry growing to 100 notes and an end entry, row 50 is
    // removed and rows 50 to 100 are inserted.
    const int oldExtra = extraEntries(m_shown);
    if (oldExtra > 0) {
        beginRemoveRows({}, static_cast<int>(oldCount), static_cast<int>(oldCount) + oldExtra - 1);
        m_shown.isLoading = false;
        m_shown.isLoadCompleted = false;
        endRemoveRows();
    }
    const int added = static_cast<int>(after.size() - oldCount) + extraEntries(next);
    if (added > 0) {
        beginInsertRows({}, static_cast<int>(oldCount), static_cast<int>(oldCount) + added - 1);
        m_shown = next;
        endInsertRows();
    } else {
        // No row is added, but the new state must still replace the held one, as notes may have
        // been patched in place.
        m_shown = next;
    }
    // Announced last, so a view that reads these rows at once gets the new notes.
    for (const auto& [first, last] : changed) {
        emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(last)));
    }
}

} // namespace mirt::notes
