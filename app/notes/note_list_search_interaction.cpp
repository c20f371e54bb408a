/*
 * Turns key presses in the search field into moves of the row highlight, steps through the search
 * history, or a submit. Free functions hold the decisions that need no state: which action a key
 * means, where the highlight goes, and which rows a range covers. The class carries the actions
 * out, reading and changing the list and the field through its callbacks and leaving the history
 * and its cursor to the session. Row positions are read anew for each key, since the rows may have
 * changed in between.
 */
#include "notes/note_list_search_interaction.h"

#include <QKeyEvent>
#include <algorithm>

namespace mirt::notes {

NoteListSearchKeyAction noteListSearchKeyAction(int key, Qt::KeyboardModifiers modifiers,
                                                bool isKeyDownOrRepeat, bool fieldHasFocus)
{
    using Action = NoteListSearchKeyAction;
    // Key releases do nothing. Qt reports auto-repeat as further key presses, so holding an arrow
    // keeps moving.
    if (!fieldHasFocus || !isKeyDownOrRepeat) {
        return Action::ignored;
    }
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    const bool mod = modifiers.testFlag(Qt::MetaModifier) || modifiers.testFlag(Qt::ControlModifier);
    switch (key) {
    case Qt::Key_Escape:
        return Action::clearSearch;
    case Qt::Key_Return:
        return Action::submit;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool up = key == Qt::Key_Up;
        // Alt is tested before the other modifiers, so Ctrl+Alt+Up walks the history instead of
        // jumping to the first row.
        if (alt) {
            return up ? Action::historyOlder : Action::historyNewer;
        }
        if (mod) {
            return up ? Action::firstRow : Action::lastRow;
        }
        return up ? Action::previousRow : Action::nextRow;
    }
    default:
        return Action::ignored;
    }
}

// The highlight stops at the ends and does not wrap: from row 4 of 5, down gives 5, clamped to 4.
// Without a highlight the edge row itself is chosen, not its neighbour. A count of 0 still returns
// 0, so callers must handle an empty list first.
qsizetype nextArrowHighlightIndex(std::optional<qsizetype> current, qsizetype count, bool isUp,
                                  std::optional<qsizetype> edge)
{
    const qsizetype last = std::max<qsizetype>(count - 1, 0);
    if (current) {
        return std::clamp<qsizetype>(*current + (isUp ? -1 : 1), 0, last);
    }
    if (edge) {
        return std::clamp<qsizetype>(*edge, 0, last);
    }
    return isUp ? last : 0;
}

QStringList noteIdsInInclusiveRange(qsizetype from, const NoteRows& rows, qsizetype to)
{
    if (rows.isEmpty()) {
        return {};
    }
    // The ends may come in either order and lie outside the list: from 7 to 2 with 5 rows gives
    // rows 2, 3 and 4. The empty case has to return earlier, as last would be -1 and an invalid
    // upper bound for clamp.
    const qsizetype last = rows.size() - 1;
    const qsizetype first = std::clamp<qsizetype>(std::min(from, to), 0, last);
    const qsizetype end = std::clamp<qsizetype>(std::max(from, to), 0, last);
    QStringList ids;
    for (qsizetype i = first; i <= end; ++i) {
        ids << rows.at(i).id;
    }
    return ids;
}

std::optional<qsizetype> resolveAnchorIndex(const std::optional<QString>& anchorId,
                                            const NoteRows& rows)
{
    if (!anchorId || anchorId->isEmpty()) {
        return std::nullopt;
    }
    // An anchor whose note is no longer among the rows counts as no anchor.
    const qsizetype index = rows.indexOf(*anchorId);
    return index < 0 ? std::nullopt : std::optional<qsizetype>(index);
}

NoteListSearchInteraction::NoteListSearchInteraction(NoteListSearchSessionNotifier& session,
                                                     Callbacks callbacks)
    : m_session(session), m_callbacks(std::move(callbacks))
{}

bool NoteListSearchInteraction::handleSearchKeyEvent(const QKeyEvent& event, bool fieldHasFocus)
{
    using Action = NoteListSearchKeyAction;
    const Action action = noteListSearchKeyAction(
        event.key(), event.modifiers(), event.type() == QEvent::KeyPress, fieldHasFocus);
    switch (action) {
    case Action::ignored:
        return false;
    case Action::clearSearch:
        m_callbacks.clearSearchKeepFocus();
        break;
    case Action::submit:
        submit();
        break;
    case Action::historyOlder:
    case Action::historyNewer:
        walkHistory(action == Action::historyOlder);
        break;
    case Action::firstRow:
    case Action::lastRow:
        moveToEdgeRow(action == Action::firstRow);
        break;
    case Action::previousRow:
    case Action::nextRow:
        moveByOneRow(action == Action::previousRow);
        break;
    }
    // Also true when the action found nothing to do, such as an arrow over an empty list.
    return true;
}

void NoteListSearchInteraction::onSearchTextEditedByUser()
{
    // Text written by walkHistory is not a user edit; clearing the cursor for it would lose the
    // place in the history.
    if (!m_applyingHistory) {
        m_session.clearHistoryCursor();
    }
}

void NoteListSearchInteraction::submit()
{
    const std::optional<qsizetype> highlight = m_callbacks.readHighlight();
    // A highlight can outlast the rows it pointed into, so an index beyond the end is treated as
    // none and the query is committed instead.
    if (highlight && *highlight >= 0 && *highlight < m_callbacks.readRows().size()) {
        m_callbacks.openNoteAt(*highlight, true, false);
        return;
    }
    const QString text = m_callbacks.readText().trimmed();
    if (!text.isEmpty()) {
        m_session.commitHistory(text);
    }
}

void NoteListSearchInteraction::walkHistory(bool older)
{
    const std::optional<QString> entry =
        older ? m_session.moveHistoryOlder() : m_session.moveHistoryNewer();
    // With no entry in that direction the walk ends and the field keeps its text.
    if (!entry) {
        m_session.clearHistoryCursor();
        return;
    }
    // The flag covers just the write. The field gets the entry as stored, while the query is
    // applied trimmed.
    m_applyingHistory = true;
    m_callbacks.writeText(*entry);
    m_applyingHistory = false;
    m_callbacks.applyQueryFromHistory(entry->trimmed());
}

void NoteListSearchInteraction::moveToEdgeRow(bool first)
{
    const qsizetype count = m_callbacks.readRows().size();
    if (count == 0) {
        m_callbacks.setHighlight(std::nullopt);
        return;
    }
    m_callbacks.setHighlight(first ? 0 : count - 1);
}

void NoteListSearchInteraction::moveByOneRow(bool isUp)
{
    const qsizetype count = m_callbacks.readRows().size();
    if (count == 0) {
        m_callbacks.setHighlight(std::nullopt);
        return;
    }
    const std::optional<qsizetype> current = m_callbacks.readHighlight();
    // The viewport matters only for the first arrow press; once a row is highlighted, moves start
    // from it.
    const std::optional<qsizetype> edge =
        current ? std::nullopt : m_callbacks.readViewportEdge(isUp);
    m_callbacks.setHighlight(nextArrowHighlightIndex(current, count, isUp, edge));
}

} // namespace mirt::notes
