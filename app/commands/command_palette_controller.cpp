/*
 * Holds the query and the selected index, and tells listeners through changed(). Moves, jumps and
 * clamping end in select(), which ignores a move to the current row, while opening and a new query
 * set the first row directly.
 */
#include "commands/command_palette_controller.h"

#include <algorithm>

namespace mirt::commands {

void CommandPaletteController::resetForOpen()
{
    m_query.clear();
    m_selectedIndex = 0;
    emit changed();
}

void CommandPaletteController::setQuery(const QString& text)
{
    if (text == m_query)
        return;
    m_query = text;
    m_selectedIndex = 0;
    emit changed();
}

QList<CommandPaletteDisplayRow>
CommandPaletteController::filtered(const QList<CommandPaletteDisplayRow>& rows) const
{
    // Only the search copy is normalised; m_query keeps the text as typed.
    const QString query = m_query.trimmed().toLower();
    if (query.isEmpty())
        return rows;
    QList<CommandPaletteDisplayRow> out;
    for (const CommandPaletteDisplayRow& row : rows) {
        if (row.matchesQuery(query))
            out.append(row);
    }
    return out;
}

void CommandPaletteController::select(int index, bool markGate)
{
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    // Marked before the signal, so that listeners to changed() already find the gate pending.
    if (markGate)
        m_scrollGate.setPending();
    emit changed();
}

void CommandPaletteController::moveSelection(int delta, const QList<CommandPaletteDisplayRow>& rows)
{
    if (rows.isEmpty())
        return;
    // With five rows, +1 from index 4 clamps to 4 and changes nothing. The empty check above is
    // needed because std::clamp requires its lower bound not to exceed the upper, here -1.
    select(std::clamp(m_selectedIndex + delta, 0, static_cast<int>(rows.size()) - 1), true);
}

void CommandPaletteController::moveSelectionToStart(const QList<CommandPaletteDisplayRow>& rows)
{
    if (!rows.isEmpty())
        select(0, true);
}

void CommandPaletteController::moveSelectionToEnd(const QList<CommandPaletteDisplayRow>& rows)
{
    if (!rows.isEmpty())
        select(static_cast<int>(rows.size()) - 1, true);
}

void CommandPaletteController::jumpToFilteredIndex(int index,
                                                   const QList<CommandPaletteDisplayRow>& rows)
{
    if (!rows.isEmpty())
        select(std::clamp(index, 0, static_cast<int>(rows.size()) - 1), false);
}

void CommandPaletteController::clampSelectionToFilteredLength(int count)
{
    // Index 7 with 3 rows left becomes 2; with none left it becomes 0.
    if (count > 0 && m_selectedIndex > count - 1)
        select(count - 1, false);
    else if (count == 0 && m_selectedIndex != 0)
        select(0, false);
}

} // namespace mirt::commands
