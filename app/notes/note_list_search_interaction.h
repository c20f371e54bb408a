#pragma once

#include "notes/note_list_search_session_notifier.h"
#include "notes/note_rows.h"

#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>
#include <optional>

class QKeyEvent;

namespace mirt::notes {

// What a key in the note list's search field does.
enum class NoteListSearchKeyAction {
    ignored,
    clearSearch, // Escape
    submit,      // the main Enter key
    historyOlder,
    historyNewer,
    firstRow,
    lastRow,
    previousRow,
    nextRow,
};

// The key table of the search field. Only key-downs and repeats while the field has focus
// count; Alt is tested before Meta or Control, so Alt with either and an arrow walks the
// history.
[[nodiscard]] NoteListSearchKeyAction noteListSearchKeyAction(int key,
                                                              Qt::KeyboardModifiers modifiers,
                                                              bool isKeyDownOrRepeat,
                                                              bool fieldHasFocus);

// The keyboard highlight after an arrow, for a list of `count` rows (at least one): one row
// from `current` without wrapping; without a current row the viewport's `edge` row (the
// last visible going up, the first visible going down); without either the last row going up
// and the first going down.
[[nodiscard]] qsizetype nextArrowHighlightIndex(std::optional<qsizetype> current, qsizetype count,
                                                bool isUp, std::optional<qsizetype> edge);
// The ids of the rows between the two positions, both included, in row order; positions
// are clamped to the rows.
[[nodiscard]] QStringList noteIdsInInclusiveRange(qsizetype from, const NoteRows& rows,
                                                  qsizetype to);
// The position of the first row with the anchor id; none for no id, an empty one or one
// not among the rows.
[[nodiscard]] std::optional<qsizetype> resolveAnchorIndex(const std::optional<QString>& anchorId,
                                                          const NoteRows& rows);

// The key logic of the note list's search field, reaching the list view only through its
// callbacks. Lives as long as the view.
class NoteListSearchInteraction final {
public:
    struct Callbacks {
        std::function<QString()> readText;
        // Puts the text in the field with the caret after its last character.
        std::function<void(const QString&)> writeText;
        // Applies the search text and refreshes, unless it is the applied one.
        std::function<void(const QString&)> applyQueryFromHistory;
        std::function<void(std::optional<qsizetype>)> setHighlight;
        std::function<void(qsizetype index, bool keepSearchFocus, bool keepListNavOnWideScreen)>
            openNoteAt;
        std::function<void()> clearSearchKeepFocus;
        std::function<NoteRows()> readRows;
        std::function<std::optional<qsizetype>()> readHighlight;
        // The viewport's edge row for the direction; none without layout information.
        std::function<std::optional<qsizetype>(bool isUp)> readViewportEdge;
    };

    NoteListSearchInteraction(NoteListSearchSessionNotifier& session, Callbacks callbacks);

    // True when the key was handled.
    bool handleSearchKeyEvent(const QKeyEvent& event, bool fieldHasFocus);
    // The view calls it on every change of the field; a change made by a history step is
    // not the user's and keeps the walk going.
    void onSearchTextEditedByUser();

private:
    void submit();
    void walkHistory(bool older);
    void moveToEdgeRow(bool first);
    void moveByOneRow(bool isUp);

    NoteListSearchSessionNotifier& m_session;
    Callbacks m_callbacks;
    bool m_applyingHistory = false;
};

} // namespace mirt::notes
