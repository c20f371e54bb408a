#pragma once

#include "core_bridge/space_tag_records.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace mirt::spaces {

// An index over a flat tag list: the tags by id and the children of every parent, with the
// derived texts that the tag section and the tag suggestions compare on every keystroke
// computed once per list. An immutable value; copies share the index.
class TagSelectorTreeState final {
public:
    // One item with its derived texts.
    struct Entry {
        core_bridge::TagFlatListItem item;
        // The display form of the path, or the name when the path has none.
        QString label;
        // The normal form of the path (letter case kept).
        QString normalPath;
        QString lowerName;
        // The display form in lower case; "" when the path has none.
        QString lowerDisplayPath;
        QString lowerNormalPath;
    };

    // Both maps empty.
    TagSelectorTreeState();

    // One pass over the items. A later item with an id already seen replaces the earlier one
    // in its place; every item is listed under its parent, so a repeated id is listed twice.
    [[nodiscard]] static TagSelectorTreeState
    fromItems(const std::vector<core_bridge::TagFlatListItem>& items);

    // Every item in list order, repeats included.
    [[nodiscard]] const std::vector<Entry>& allEntries() const { return m_data->all; }
    // The number of distinct ids.
    [[nodiscard]] int idCount() const { return static_cast<int>(m_data->byIdOrder.size()); }
    // The entry at a position of the by-id order.
    [[nodiscard]] const Entry& entryAt(int position) const
    {
        return m_data->all[m_data->byIdOrder[position]];
    }
    // The entry of an id; null when the id is not listed.
    [[nodiscard]] const Entry* entryById(const QString& id) const;
    // The child ids of a parent in item order; "" holds the top-level tags.
    [[nodiscard]] const std::vector<QString>& childIds(const QString& parentId) const;
    [[nodiscard]] const std::vector<QString>& rootIds() const { return childIds(QString()); }
    // The id of the first tag, in by-id order, whose normal form equals the given one.
    [[nodiscard]] std::optional<QString> findIdByFullPath(const QString& normalPath) const;

private:
    struct Data {
        std::vector<Entry> all;
        // By-id order: the index in `all` of the item that holds each id.
        std::vector<int> byIdOrder;
        QHash<QString, int> positionById;
        QHash<QString, std::vector<QString>> children;
    };

    std::shared_ptr<const Data> m_data;
};

} // namespace mirt::spaces
