#pragma once

#include "notes/note_list_row_content.h"
#include "notes/note_list_state.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>
#include <optional>

namespace mirt::notes {

class NoteListNotifier;
class OpenedNoteIdNotifier;
class SelectedNoteIdsNotifier;
class NoteSelectionModeNotifier;

// The rows of the note list for a list view: one entry per note, then a loading entry while a
// page is on its way and an end entry under a complete list that has rows. Follows the holders
// it is given; appending a page inserts only the new entries, so a long list never resets
// while it grows.
class NoteListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum class EntryKind { note, loading, end, none };
    enum Role { kindRole = Qt::UserRole + 1, noteIdRole };

    struct Sources {
        NoteListNotifier& notes;
        OpenedNoteIdNotifier& openedNote;
        SelectedNoteIdsNotifier& selectedNotes;
        NoteSelectionModeNotifier& selectionMode;
    };

    explicit NoteListModel(Sources sources, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

    // Lookups answer for any row: one the model does not hold (an index kept from an earlier
    // state) is `none` and its note an empty one, so painting or hit testing a stale index
    // never fails.
    [[nodiscard]] EntryKind kindAt(int row) const;
    // The note of a note entry.
    [[nodiscard]] const core_bridge::NoteItem& noteAt(int row) const;
    [[nodiscard]] NoteListRowFlags flagsAt(int row) const;
    // The space label of a note entry: the listed name of its space, else the name the
    // note's listing gave.
    [[nodiscard]] QString spaceNameAt(int row) const;
    [[nodiscard]] qsizetype noteCount() const { return m_shown.items.size(); }

    // The list view's own state that the rows reflect.
    void setHighlight(std::optional<qsizetype> index);
    void setSearching(bool searching);
    void setInTrash(bool inTrash);
    // The notes an open row menu acts on; their rows are marked until it closes.
    void setMenuTargets(const QStringList& ids);
    // The names of the listed spaces by id. They win over the names the rows were listed with,
    // so a renamed space shows on rows already held.
    void setSpaceNames(QHash<QString, QString> names);

private:
    [[nodiscard]] static int extraEntries(const NoteListState& state);
    void onNotesChanged();
    void followNotes();
    void refreshAllEntries();

    Sources m_sources;
    // The state the entries currently stand for.
    NoteListState m_shown;
    std::optional<qsizetype> m_highlight;
    QStringList m_menuTargets;
    QHash<QString, QString> m_spaceNames;
    bool m_searching = false;
    bool m_inTrash = false;
    // A change of the rows arrived while the entries were being brought up to date (a view
    // reacting to the update asked for a page): they follow it once the update is over.
    bool m_following = false;
    bool m_followAgain = false;
};

} // namespace mirt::notes
