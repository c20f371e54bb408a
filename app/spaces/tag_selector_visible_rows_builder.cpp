/*
 * Turns the index, the query and the load flags into the rows to show. Without a query it walks
 * the tree from the top-level tags; with one it scans the distinct ids and lists the matches flat.
 * A status row may follow, and the result carries a copy of the index because its rows point into
 * it.
 */
#include "spaces/tag_selector_visible_rows_builder.h"

#include "spaces/tag_utils.h"

#include <algorithm>

namespace mirt::spaces {

namespace {

using Entry = TagSelectorTreeState::Entry;
using Rows = std::vector<TagSelectorVisibleRow>;

TagSelectorVisibleRow rowFor(const Entry& entry, const QString& selected)
{
    return {TagSelectorVisibleRow::Kind::treeNode, &entry,
            TagSelectorVisibleRowsBuilder::appliedState(entry.normalPath, selected)};
}

// A tag and its subtree, pre-order. An id on the current path is not entered again, so a
// list whose parents form a loop still ends; paths are short, so a linear look suffices.
void appendSubtree(const TagSelectorTreeState& index, const QString& id, const QString& selected,
                   std::vector<const QString*>& path, Rows& rows)
{
    // If A is listed at top level and again under its own child B, the walk gives A, then B, and
    // stops at the second A.
    const Entry* entry = index.entryById(id);
    if (entry == nullptr ||
        std::any_of(path.cbegin(), path.cend(), [&](const QString* on) { return *on == id; })) {
        return;
    }
    rows.push_back(rowFor(*entry, selected));
    path.push_back(&entry->item.id);
    for (const QString& child : index.childIds(id)) {
        appendSubtree(index, child, selected, path, rows);
    }
    // Only ancestors stay on the path, so a repeated id may still appear in another branch.
    path.pop_back();
}

} // namespace

TagPickerRowAppliedState
TagSelectorVisibleRowsBuilder::appliedState(const QString& itemNormalPath,
                                            const QString& selectedNormalPath)
{
    // An empty item path is a prefix of every string and would otherwise count as partial.
    if (selectedNormalPath.isEmpty() || itemNormalPath.isEmpty()) {
        return TagPickerRowAppliedState::none;
    }
    if (itemNormalPath == selectedNormalPath) {
        return TagPickerRowAppliedState::full;
    }
    return selectedNormalPath.startsWith(itemNormalPath) ? TagPickerRowAppliedState::partial
                                                         : TagPickerRowAppliedState::none;
}

TagSelectorVisibleRows
TagSelectorVisibleRowsBuilder::build(const QString& query, bool hasLoadError, bool isLoading,
                                     const std::optional<QString>& selectedTagPath,
                                     const TagSelectorTreeState& index)
{
    // Lowered once here to match the lowered texts in the entries; a query of spaces counts as
    // none.
    const QString needle = query.trimmed().toLower();
    const QString selected = TagUtils::normalizeFullPath(selectedTagPath);
    Rows rows;
    if (needle.isEmpty()) {
        // One more than the ids, for the status row.
        rows.reserve(static_cast<size_t>(index.idCount()) + 1);
        std::vector<const QString*> path;
        for (const QString& id : index.rootIds()) {
            appendSubtree(index, id, selected, path, rows);
        }
    } else {
        for (int position = 0; position < index.idCount(); ++position) {
            const Entry& entry = index.entryAt(position);
            // For a tag named "b" under "a", a query such as "a" can match through the display
            // path alone.
            if (entry.lowerName.contains(needle) || entry.lowerDisplayPath.contains(needle)) {
                rows.push_back(rowFor(entry, selected));
            }
        }
    }
    // Loading wins when both flags are set, so there is at most one status row, after the tags.
    if (isLoading) {
        rows.push_back({TagSelectorVisibleRow::Kind::loading});
    } else if (hasLoadError) {
        rows.push_back({TagSelectorVisibleRow::Kind::loadError});
    }
    return TagSelectorVisibleRows(index, std::move(rows));
}

} // namespace mirt::spaces
