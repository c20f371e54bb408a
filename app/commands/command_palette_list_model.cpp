/*
 * Serves the filtered rows to a view. New rows or a new query reset the whole model, while a
 * selection move only signals the two rows it touches.
 */
#include "commands/command_palette_list_model.h"

namespace mirt::commands {

void CommandPaletteListModel::setRows(const QList<CommandPaletteDisplayRow>& rows,
                                      const QString& query)
{
    // A reset makes views drop their current item and selection, so equal input is skipped.
    if (rows == m_rows && query == m_query)
        return;
    beginResetModel();
    m_rows = rows;
    m_query = query;
    endResetModel();
}

void CommandPaletteListModel::setSelectedIndex(int index)
{
    if (index == m_selected)
        return;
    const int previous = m_selected;
    // Stored before the signals, because views answer them by calling data().
    m_selected = index;
    for (const int row : {previous, index}) {
        // The previous index may lie past the end after the rows shrank: going from 5 to 1 with
        // three rows signals row 1 alone.
        if (row >= 0 && row < m_rows.size())
            emit dataChanged(this->index(row), this->index(row), {SelectedRole});
    }
}

int CommandPaletteListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant CommandPaletteListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const CommandPaletteDisplayRow& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.primaryTitle;
    case Qt::AccessibleTextRole:
        return row.semanticsLabel;
    case SelectedRole:
        return index.row() == m_selected;
    default:
        return {};
    }
}

Qt::ItemFlags CommandPaletteListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return Qt::NoItemFlags;
    return m_rows.at(index.row()).enabled ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                          : Qt::NoItemFlags;
}

} // namespace mirt::commands
