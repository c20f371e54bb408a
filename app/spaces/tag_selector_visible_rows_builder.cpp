#include "spaces/tag_selector_visible_rows_builder.h"

#include "spaces/tag_utils.h"

#include <QSet>

namespace mirt::spaces {

namespace {

using Entry = TagSelectorTreeState::Entry;
using Rows = std::vector<TagSelectorVisibleRow>;

TagSelectorVisibleRow rowFor(const Entry& entry, const QString& selected)
{
    return TagSelectorVisibleRow::treeNode(
        entry.item, entry.label,
        TagSelectorVisibleRowsBuilder::appliedState(entry.normalPath, selected));
}

// A tag and its subtree, pre-order. An id on the current path is not entered again, so a
// list whose parents form a loop still ends.
void appendSubtree(const TagSelectorTreeState& index, const QString& id, const QString& selected,
                   QSet<QString>& onPath, Rows& rows)
{
    const Entry* entry = index.entryById(id);
    if (entry == nullptr || onPath.contains(id)) {
        return;
    }
    rows.push_back(rowFor(*entry, selected));
    onPath.insert(id);
    for (const QString& child : index.childIds(id)) {
        appendSubtree(index, child, selected, onPath, rows);
    }
    onPath.remove(id);
}

} // namespace

TagPickerRowAppliedState
TagSelectorVisibleRowsBuilder::appliedState(const QString& itemNormalPath,
                                            const QString& selectedNormalPath)
{
    if (selectedNormalPath.isEmpty() || itemNormalPath.isEmpty()) {
        return TagPickerRowAppliedState::none;
    }
    if (itemNormalPath == selectedNormalPath) {
        return TagPickerRowAppliedState::full;
    }
    return selectedNormalPath.startsWith(itemNormalPath) ? TagPickerRowAppliedState::partial
                                                         : TagPickerRowAppliedState::none;
}

std::vector<TagSelectorVisibleRow>
TagSelectorVisibleRowsBuilder::build(const QString& query, bool hasLoadError, bool isLoading,
                                     const std::optional<QString>& selectedTagPath,
                                     const TagSelectorTreeState& index)
{
    const QString needle = query.trimmed().toLower();
    const QString selected = TagUtils::normalizeFullPath(selectedTagPath);
    Rows rows;
    if (needle.isEmpty()) {
        rows.reserve(static_cast<size_t>(index.idCount()) + 1);
        QSet<QString> onPath;
        for (const QString& id : index.rootIds()) {
            appendSubtree(index, id, selected, onPath, rows);
        }
    } else {
        for (int position = 0; position < index.idCount(); ++position) {
            const Entry& entry = index.entryAt(position);
            if (entry.lowerName.contains(needle) || entry.lowerDisplayPath.contains(needle)) {
                rows.push_back(rowFor(entry, selected));
            }
        }
    }
    if (isLoading) {
        rows.push_back(TagSelectorVisibleRow::loading());
    } else if (hasLoadError) {
        rows.push_back(TagSelectorVisibleRow::loadError());
    }
    return rows;
}

} // namespace mirt::spaces
