#pragma once

#include "properties/flat_list_item.h"
#include "properties/json_editor_picker_state.h"
#include "properties/json_node.h"
#include "properties/json_path_part.h"

#include <functional>
#include <optional>
#include <vector>

namespace mirt::properties {

using JsonNodes = std::vector<JsonNode>;

struct JsonNodeLookup {
    JsonNode node;
    // The list that holds the node: the roots or its parent's children.
    JsonNodes siblings;
};

// Pure operations on a property tree. Each takes the top-level nodes and answers new ones; an
// id that is not in the tree leaves the tree as it was.
class JsonTreeOps final {
public:
    JsonTreeOps() = delete;

    [[nodiscard]] static std::optional<JsonNodeLookup> findNode(const JsonNodes& roots, const QString& id);
    // None for a top-level node or an unknown id.
    [[nodiscard]] static std::optional<QString> findParentId(const JsonNodes& roots, const QString& id);
    [[nodiscard]] static JsonNodes updateNode(const JsonNodes& roots, const QString& id,
                                              const std::function<JsonNode(const JsonNode&)>& update);
    [[nodiscard]] static JsonNodes insertChild(const JsonNodes& roots, const QString& parentId,
                                               const JsonNode& node);
    [[nodiscard]] static JsonNodes insertArrayChildAfter(const JsonNodes& roots, const QString& arrayId,
                                                         const QString& afterId, const JsonNode& node);
    [[nodiscard]] static JsonNodes deleteNode(const JsonNodes& roots, const QString& id);
    // Renumbers the items of every array below the given nodes (not the nodes' own keys).
    [[nodiscard]] static JsonNodes reindexAll(const JsonNodes& nodes);
    // The node's shape with fresh ids and default leaf values.
    [[nodiscard]] static JsonNode deepClone(const JsonNode& node,
                                            const std::optional<QString>& newKey = std::nullopt);
    [[nodiscard]] static std::optional<JsonNode> nodeFromPicker(const JsonEditorPickerState& picker,
                                                                bool needsKey);
    [[nodiscard]] static QString newNodeId();

    [[nodiscard]] static std::vector<FlatListItem> buildFlatList(const JsonNodes& roots);
    [[nodiscard]] static std::vector<FlatListItem> annotateSubtreeGuides(std::vector<FlatListItem> items);

    [[nodiscard]] static bool canConfirmPicker(const JsonEditorPickerState& picker, const JsonNodes& roots,
                                               bool needsKey);
    [[nodiscard]] static bool hasDuplicateKey(const JsonNodes& siblings, const QString& key,
                                              const std::optional<QString>& excludeId = std::nullopt);
    [[nodiscard]] static bool isArrayIndexKey(const QString& key);
    [[nodiscard]] static bool pickerShowKeyInput(const std::optional<JsonEditorPickerState>& picker,
                                                 const JsonNodes& roots);

    // Empty for kJsonRootParentId; none for an unknown id.
    [[nodiscard]] static std::optional<std::vector<JsonPathPart>> pathPartsToNode(const JsonNodes& roots,
                                                                                  const QString& id);
    // "$" for no parts, else e.g. "tags[0]" or "a[1].b".
    [[nodiscard]] static QString formatJsonPath(const std::vector<JsonPathPart>& parts);
    [[nodiscard]] static std::optional<QString> firstLeafId(const JsonNode& node);
};

} // namespace mirt::properties
