/*
 * Feeds a Qt view with either the recent queries or the matches, as m_content selects. Swapping
 * the rows goes through a model reset, while replace mode, selection and replacement text are held
 * apart from the rows and survive the swap. Row text and previews are put together on request from
 * the stored matches.
 */
#include "editor_tools/find/find_replace_list_model.h"

#include "editor_tools/find/find_replace_logic.h"

namespace mirt::editor_tools {

FindReplaceListModel::FindReplaceListModel(QObject* parent) : QAbstractListModel(parent) {}

// Empties each list that does not belong to the new content, so m_content and the filled list stay
// in step.
void FindReplaceListModel::reset(Content content)
{
    beginResetModel();
    m_content = content;
    if (content != Content::history)
        m_history.clear();
    if (content != Content::matches)
        m_matches.clear();
    endResetModel();
}

void FindReplaceListModel::showNothing()
{
    reset(Content::nothing);
}

void FindReplaceListModel::showHistory(const QStringList& entries)
{
    beginResetModel();
    m_content = Content::history;
    m_history = entries;
    m_matches.clear();
    endResetModel();
}

// m_selection holds row numbers and is not touched here, so it applies to the new rows until
// setSelection() is called.
void FindReplaceListModel::showMatches(const QList<MatchResult>& matches)
{
    beginResetModel();
    m_content = Content::matches;
    m_matches = matches;
    m_history.clear();
    endResetModel();
}

void FindReplaceListModel::setReplaceMode(bool on)
{
    if (m_replaceMode == on)
        return;
    m_replaceMode = on;
    // An empty model has no valid first or last index to announce; with 5 rows the range is 0 to
    // 4.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
    emit layoutChanged(); // the row height differs between the modes
}

void FindReplaceListModel::setSelection(const QSet<int>& selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}

void FindReplaceListModel::setReplacement(const QString& replaceText, bool useRegex)
{
    if (m_replaceText == replaceText && m_useRegex == useRegex)
        return;
    m_replaceText = replaceText;
    m_useRegex = useRegex;
    // Outside replace mode the text is only stored; setReplaceMode() announces the rows when the
    // mode changes.
    if (m_replaceMode && rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}

// Unescapes first and resolves groups second, the same order as performTextReplace(), so preview
// and result agree. A row out of range gets the unescaped text with its references unresolved.
QString FindReplaceListModel::previewAt(int row) const
{
    const QString escaped = FindReplaceLogic::unescapeReplaceText(m_replaceText);
    if (!m_useRegex || escaped.isEmpty() || row < 0 || row >= m_matches.size())
        return escaped;
    return FindReplaceLogic::resolveReplaceText(escaped, m_matches[row]);
}

int FindReplaceListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent has none to count.
    if (parent.isValid())
        return 0;
    switch (m_content) {
    case Content::history:
        return int(m_history.size());
    case Content::matches:
        return int(m_matches.size());
    case Content::nothing:
        break;
    }
    return 0;
}

QVariant FindReplaceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    if (m_content == Content::history)
        return m_history[index.row()];
    const MatchResult& match = m_matches[index.row()];
    const MatchContextView context = match.contextView();
    QString row;
    row.reserve(context.beforeText.size() + (match.end - match.start) + context.afterText.size());
    row.append(context.beforeText).append(match.textView()).append(context.afterText);
    return row;
}

} // namespace mirt::editor_tools
