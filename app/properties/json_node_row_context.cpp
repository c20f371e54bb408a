/*
 * Walks the tree recursively and records for each node whether its parent is an array and how many
 * nodes share its list.
 */
#include "properties/json_node_row_context.h"

namespace mirt::properties {

namespace {

void addContexts(const std::vector<JsonNode>& list, bool parentIsArray, QHash<QString, JsonNodeRowContext>& out)
{
    const int count = static_cast<int>(list.size());
    for (const JsonNode& node : list) {
        out.insert(node.id, JsonNodeRowContext{parentIsArray, count});
        if (!node.children.empty()) {
            addContexts(node.children, node.isArray(), out);
        }
    }
}

} // namespace

QHash<QString, JsonNodeRowContext> buildNodeRowContextMap(const std::vector<JsonNode>& roots)
{
    QHash<QString, JsonNodeRowContext> contexts;
    // Roots count as outside any array, so canDelete() holds even for a single root.
    addContexts(roots, false, contexts);
    return contexts;
}

} // namespace mirt::properties
