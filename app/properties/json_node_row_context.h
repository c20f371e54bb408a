#pragma once

#include "properties/json_node.h"

#include <QHash>
#include <vector>

namespace mirt::properties {

// What a row needs to know about its node's parent.
struct JsonNodeRowContext {
    bool parentIsArray = false;
    // Nodes in the parent's list, the node included.
    int siblingCount = 1;

    // The only item of an array may not be deleted through the form.
    [[nodiscard]] bool canDelete() const { return !(parentIsArray && siblingCount < 2); }

    bool operator==(const JsonNodeRowContext&) const = default;
};

// Every node of the tree, collapsed ones included, by id.
[[nodiscard]] QHash<QString, JsonNodeRowContext> buildNodeRowContextMap(const std::vector<JsonNode>& roots);

} // namespace mirt::properties
