/*
 * Builds the index over a flat tag list in one pass and answers lookups from it. Entries sit in
 * list order, a second vector gives one position to each distinct id, and two hashes lead from an
 * id to that position and from a parent to its children. Once built, the data is held as const and
 * shared by copies, so pointers and references handed out stay valid while one copy lives.
 */
#include "spaces/tag_selector_tree_state.h"

#include "spaces/tag_utils.h"

namespace mirt::spaces {

// Even an empty state owns a Data, so the lookups need no null test.
TagSelectorTreeState::TagSelectorTreeState() : m_data(std::make_shared<const Data>()) {}

TagSelectorTreeState
TagSelectorTreeState::fromItems(const std::vector<core_bridge::TagFlatListItem>& items)
{
    auto data = std::make_shared<Data>();
    data->all.reserve(items.size());
    data->byIdOrder.reserve(items.size());
    data->positionById.reserve(static_cast<qsizetype>(items.size()));
    for (const core_bridge::TagFlatListItem& item : items) {
        Entry entry;
        entry.item = item;
        const std::optional<QString> display = TagUtils::formatTagPath(item.fullPath);
        entry.label = display.value_or(item.name);
        entry.normalPath = TagUtils::normalizeFullPath(item.fullPath);
        entry.lowerName = item.name.toLower();
        // Lower-casing keeps the slashes, so both lower forms come from one lowered path.
        const QString lowerPath = item.fullPath.toLower();
        entry.lowerDisplayPath = TagUtils::formatTagPath(lowerPath).value_or(QString());
        entry.lowerNormalPath = TagUtils::normalizeFullPath(lowerPath);
        const int index = static_cast<int>(data->all.size());
        data->all.push_back(std::move(entry));

        // positionById holds a position in byIdOrder, not in all. For ids A, B, A the entries are
        // 0, 1, 2 and byIdOrder ends as [2, 1]: A keeps the first place but shows its later item.
        const auto known = data->positionById.constFind(item.id);
        if (known == data->positionById.cend()) {
            data->positionById.insert(item.id, static_cast<int>(data->byIdOrder.size()));
            data->byIdOrder.push_back(index);
        } else {
            data->byIdOrder[known.value()] = index;
        }
        data->children[item.parentId].push_back(item.id);
    }
    TagSelectorTreeState state;
    state.m_data = std::move(data);
    return state;
}

const TagSelectorTreeState::Entry* TagSelectorTreeState::entryById(const QString& id) const
{
    const auto it = m_data->positionById.constFind(id);
    return it == m_data->positionById.cend() ? nullptr : &entryAt(it.value());
}

const std::vector<QString>& TagSelectorTreeState::childIds(const QString& parentId) const
{
    // Static because a reference is returned; it serves tags without children.
    static const std::vector<QString> kNone;
    const auto it = m_data->children.constFind(parentId);
    return it == m_data->children.cend() ? kNone : it.value();
}

std::optional<QString> TagSelectorTreeState::findIdByFullPath(const QString& normalPath) const
{
    // Goes through byIdOrder, so the path of a replaced item is no longer found. The comparison is
    // exact, letter case included, and takes a walk over the ids.
    for (const int index : m_data->byIdOrder) {
        if (m_data->all[index].normalPath == normalPath) {
            return m_data->all[index].item.id;
        }
    }
    return std::nullopt;
}

} // namespace mirt::spaces
