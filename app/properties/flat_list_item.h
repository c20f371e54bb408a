#pragma once

#include "properties/json_node.h"

#include <optional>
#include <variant>

namespace mirt::properties {

// One visible node of the form, with what its guides need.
struct FlatRow {
    JsonNode node;
    int depth = 0;
    bool isLast = false;
    // Rows (node and add rows) of the visible subtree of an expanded container.
    std::optional<int> subtreeChildRowCount;
    // The depth of the innermost expanded container the row sits in.
    std::optional<int> branchStemOnlyColumn;

    bool operator==(const FlatRow&) const = default;
};

struct NodeListItem {
    FlatRow row;
    bool operator==(const NodeListItem&) const = default;
};

// The add row of a container (or of the top level, parent kJsonRootParentId).
struct AddFieldListItem {
    QString parentId;
    int depth = 0;
    std::optional<JsonFieldType> itemType;
    // Appends a clone of the array's first item instead of opening the picker.
    bool isArrayItem = false;
    std::optional<int> branchStemOnlyColumn;

    bool operator==(const AddFieldListItem&) const = default;
};

using FlatListItem = std::variant<NodeListItem, AddFieldListItem>;

} // namespace mirt::properties
