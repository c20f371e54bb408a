/*
 * Joins the directories and the tag section into one flat list for a view and translates between
 * its two numberings, rows and focus indexes. setContent() swaps the data and rebuilds two lookup
 * tables, which the translating methods read. data() finds a row's kind and focus index first,
 * then answers the role from the directory, the tag or the status text. The tables must match the
 * tag rows, so both change only together, inside a model reset.
 */
#include "spaces/space_selector_list_model.h"

#include "platform/localized_text.h"

namespace mirt::spaces {

SpaceSelectorListModel::SpaceSelectorListModel(QObject* parent) : QAbstractListModel(parent) {}

void SpaceSelectorListModel::setContent(std::vector<SpaceSelectorDirectoryRow> directories,
                                        FilterState filter, TagSelectorVisibleRows tags)
{
    beginResetModel();
    m_directories = std::move(directories);
    m_filter = std::move(filter);
    m_tags = std::move(tags);
    // The two tables are inverses over the selectable tag rows. With three tag rows, the middle
    // one not selectable, m_tagFocus becomes {0, -1, 1} and m_tagRows {0, 2}.
    m_tagFocus.assign(static_cast<size_t>(m_tags.size()), -1);
    m_tagRows.clear();
    for (int row = 0; row < m_tags.size(); ++row) {
        if (m_tags[row].isSelectable()) {
            m_tagFocus[row] = static_cast<int>(m_tagRows.size());
            m_tagRows.push_back(row);
        }
    }
    m_tagSelectable = static_cast<int>(m_tagRows.size());
    endResetModel();
}

// Stores the index unchecked; one outside the list simply highlights no row. Only the rows losing
// and gaining the highlight are announced, so moving it stays cheap in a long list.
void SpaceSelectorListModel::setFocusedIndex(int focusIndex)
{
    if (focusIndex == m_focusedIndex) {
        return;
    }
    // Has to be read before the index is overwritten, or the old row would keep its highlight.
    const int before = rowOfFocusIndex(m_focusedIndex);
    m_focusedIndex = focusIndex;
    const int after = rowOfFocusIndex(m_focusedIndex);
    for (const int row : {before, after}) {
        if (row >= 0) {
            emit dataChanged(index(row), index(row), {FocusedRole});
        }
    }
}

// Does no range check: the row must lie inside the list, which data() makes sure of before
// calling.
SpaceSelectorListModel::RowKind SpaceSelectorListModel::kindAt(int row) const
{
    if (row < directoryCount()) {
        return RowKind::directory;
    }
    switch (m_tags[row - directoryCount()].kind) {
    case TagSelectorVisibleRow::Kind::treeNode:
        return RowKind::tag;
    case TagSelectorVisibleRow::Kind::loading:
        return RowKind::loading;
    case TagSelectorVisibleRow::Kind::loadError:
        break;
    }
    return RowKind::loadError;
}

// With 3 directories and the tag tables {0, -1, 1} and {0, 2}, row 3 gives 3, row 4 gives -1 and
// row 5 gives 4.
int SpaceSelectorListModel::focusIndexOfRow(int row) const
{
    if (row < 0 || row >= rowCount()) {
        return -1;
    }
    if (row < directoryCount()) {
        return row;
    }
    const int tagFocus = m_tagFocus[row - directoryCount()];
    return tagFocus < 0 ? -1 : directoryCount() + tagFocus;
}

// Undoes focusIndexOfRow(): with the same 3 directories, focus index 4 is tag 1, whose section row
// is 2, so the result is row 5.
int SpaceSelectorListModel::rowOfFocusIndex(int focusIndex) const
{
    if (focusIndex < 0 || focusIndex >= selectableCount()) {
        return -1;
    }
    if (focusIndex < directoryCount()) {
        return focusIndex;
    }
    return directoryCount() + m_tagRows[focusIndex - directoryCount()];
}

const SpaceSelectorDirectoryRow* SpaceSelectorListModel::directoryAt(int focusIndex) const
{
    // The pointer leads into the model's own vector, so don't hold it across setContent().
    return focusIndex >= 0 && focusIndex < directoryCount() ? &m_directories[focusIndex] : nullptr;
}

const TagSelectorVisibleRow* SpaceSelectorListModel::tagAt(int focusIndex) const
{
    // Negative for a directory's index, which then yields null; for one focus index at most one of
    // directoryAt() and tagAt() returns a row.
    const int tagFocus = focusIndex - directoryCount();
    return tagFocus >= 0 && tagFocus < m_tagSelectable ? &m_tags[m_tagRows[tagFocus]] : nullptr;
}

int SpaceSelectorListModel::initialSelectedIndex() const
{
    for (int i = 0; i < directoryCount(); ++i) {
        if (m_directories[i].isSelected(m_filter)) {
            return i;
        }
    }
    // Also returned when no directory is left, so 0 may then mean the first tag or no row.
    return 0;
}

SpaceSelectorListModel::Body SpaceSelectorListModel::bodyFor(bool spaceListLoading,
                                                             bool spaceListFailed, int rowCount)
{
    // Failure is tested first and wins if both flags are set.
    if (spaceListFailed) {
        return Body::failed;
    }
    if (spaceListLoading) {
        return Body::spinner;
    }
    // rowCount() includes status rows, so a lone loading or error row still counts as a list.
    return rowCount > 0 ? Body::list : Body::noMatches;
}

QString SpaceSelectorListModel::failedText()
{
    return platform::localized("Failed to load spaces", "加载空间失败");
}

QString SpaceSelectorListModel::noMatchesText()
{
    return platform::localized("No matching directories or tags", "无匹配目录或标签");
}

QString SpaceSelectorListModel::tagsLoadingText()
{
    return platform::localized("Loading…", "加载中…");
}

QString SpaceSelectorListModel::tagsFailedText()
{
    return platform::localized("Failed to load tags", "标签加载失败");
}

QString SpaceSelectorListModel::retryText()
{
    return platform::localized("Retry", "重试");
}

int SpaceSelectorListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children, so a valid parent gets 0 as Qt expects.
    return parent.isValid() ? 0 : directoryCount() + m_tags.size();
}

QVariant SpaceSelectorListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const int row = index.row();
    const RowKind kind = kindAt(row);
    const int focusIndex = focusIndexOfRow(row);
    switch (role) {
    case KindRole:
        return static_cast<int>(kind);
    case FocusIndexRole:
        return focusIndex;
    case FocusedRole:
        // Status rows have focus index -1, the same value as no focus; without the first test they
        // would look focused whenever nothing is.
        return focusIndex >= 0 && focusIndex == m_focusedIndex;
    default:
        break;
    }
    if (kind == RowKind::directory) {
        const SpaceSelectorDirectoryRow& directory = m_directories[row];
        switch (role) {
        case Qt::DisplayRole:
        case LabelRole:
            return directory.label;
        case CountTextRole:
            return directory.countText.value_or(QString());
        case DirectoryIconRole:
            return static_cast<int>(directory.icon);
        case SelectedRole:
            return directory.isSelected(m_filter);
        default:
            return {};
        }
    }
    if (kind == RowKind::tag) {
        const TagSelectorVisibleRow& tag = m_tags[row - directoryCount()];
        switch (role) {
        case Qt::DisplayRole:
        case LabelRole:
            return tag.label();
        case CountTextRole:
            // Tests whether a count exists, not its value, so 0 still shows as "(0)".
            return tag.item().noteCount
                       ? QLatin1Char('(') + QString::number(*tag.item().noteCount) +
                             QLatin1Char(')')
                       : QString();
        case SelectedRole:
            return tag.appliedState != TagPickerRowAppliedState::none;
        case AppliedStateRole:
            return static_cast<int>(tag.appliedState);
        default:
            return {};
        }
    }
    // Status rows carry text only; their other roles, such as the selected state, come back as an
    // invalid QVariant.
    if (role == Qt::DisplayRole || role == LabelRole) {
        return kind == RowKind::loading ? tagsLoadingText() : tagsFailedText();
    }
    return {};
}

QHash<int, QByteArray> SpaceSelectorListModel::roleNames() const
{
    // Starting from the base names keeps Qt's standard roles reachable by name beside the added
    // ones.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(KindRole, "kind");
    names.insert(LabelRole, "label");
    names.insert(CountTextRole, "countText");
    names.insert(DirectoryIconRole, "directoryIcon");
    names.insert(SelectedRole, "selected");
    names.insert(AppliedStateRole, "appliedState");
    names.insert(FocusIndexRole, "focusIndex");
    names.insert(FocusedRole, "focused");
    return names;
}

} // namespace mirt::spaces
