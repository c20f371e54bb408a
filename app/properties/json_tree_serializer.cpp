/*
 * Turns JSON objects into editable property trees and trees back into JSON. Import builds each
 * node depth first and gives it a fresh id; export walks the tree again, with exportJson and
 * nodeToJsonValue calling each other for nested containers. The stored text form is delegated to
 * the editor's serializer.
 */
#include "properties/json_tree_serializer.h"

#include "editor/json_tree_serializer.h"
#include "properties/json_tree_ops.h"

namespace mirt::properties {

namespace {

// Objects and arrays recurse, scalars keep their JSON value. Array items get their index as key,
// "0", "1" and so on, which export leaves out.
JsonNode importValue(const QString& key, const nlohmann::ordered_json& value)
{
    JsonNode node;
    node.id = JsonTreeOps::newNodeId();
    node.key = key;
    node.isExpanded = true;
    if (value.is_object()) {
        node.leafType = JsonFieldType::object;
        node.container = JsonContainerKind::object;
        for (const auto& [memberKey, member] : value.items()) {
            node.children.push_back(importValue(QString::fromStdString(memberKey), member));
        }
    } else if (value.is_array()) {
        node.container = JsonContainerKind::array;
        for (std::size_t i = 0; i < value.size(); ++i) {
            node.children.push_back(importValue(QString::number(i), value[i]));
        }
        // The first item decides the type for the whole array, and an empty array counts as
        // strings. The type passes up through nesting: [[1, 2]] makes both arrays number arrays.
        // Items still keep their own leaf types, so a mixed array exports unchanged.
        const JsonFieldType itemType =
            node.children.empty() ? JsonFieldType::string : node.children.front().leafType;
        node.leafType = itemType;
        node.arrayItemType = itemType;
    } else if (value.is_boolean()) {
        node.leafType = JsonFieldType::boolean;
        node.value = value;
    } else if (value.is_number()) {
        node.leafType = JsonFieldType::number;
        node.value = value;
    } else if (value.is_null()) {
        // Kept without a value: the form shows it as not set and it is written back as null.
        node.leafType = JsonFieldType::string;
    } else if (value.is_string()) {
        node.leafType = JsonFieldType::string;
        node.value = value;
    } else {
        // Types that none of the branches above took, such as binary data, are kept as their
        // dumped text and export as a string.
        node.leafType = JsonFieldType::string;
        node.value = value.dump();
    }
    return node;
}

} // namespace

std::vector<JsonNode> JsonTreeSerializer::importFromJson(const nlohmann::ordered_json& map)
{
    std::vector<JsonNode> roots;
    // Only an object has named members to turn into roots; other input gives an empty tree.
    if (!map.is_object()) {
        return roots;
    }
    for (const auto& [key, value] : map.items()) {
        roots.push_back(importValue(QString::fromStdString(key), value));
    }
    return roots;
}

nlohmann::ordered_json JsonTreeSerializer::exportJson(const std::vector<JsonNode>& roots)
{
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    for (const JsonNode& node : roots) {
        // Assignment by key means siblings with equal keys collapse into one member: the later
        // value wins, at the earlier one's position.
        map[node.key.toStdString()] = nodeToJsonValue(node);
    }
    return map;
}

nlohmann::ordered_json JsonTreeSerializer::nodeToJsonValue(const JsonNode& node)
{
    if (node.isObject()) {
        return exportJson(node.children);
    }
    if (node.isArray()) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const JsonNode& item : node.children) {
            list.push_back(nodeToJsonValue(item));
        }
        return list;
    }
    return node.value;
}

QString JsonTreeSerializer::encodeMetaMap(const nlohmann::ordered_json& map)
{
    return editor::JsonTreeSerializer::encodeMetaMap(map);
}

nlohmann::ordered_json JsonTreeSerializer::parseMetaMap(const QString& text)
{
    return editor::JsonTreeSerializer::parseMetaMap(text);
}

} // namespace mirt::properties
