/*
 * Builds property trees by hand, with ids, keys and expansion set outright, and lists the keys or
 * ids of one level for comparison. The builders nest: a node returned by one goes into the child
 * list of another, so a whole tree fits in one expression.
 */
#pragma once

#include "properties/json_node.h"

#include <QStringList>

// Small builders for property trees in tests.
namespace mirt::properties::testing {

// The type is not checked against the value, so a null or a number can sit in a string leaf.
inline JsonNode leaf(const QString& id, const QString& key, nlohmann::ordered_json value,
                     JsonFieldType type = JsonFieldType::string)
{
    JsonNode node;
    node.id = id;
    node.key = key;
    node.leafType = type;
    node.value = std::move(value);
    return node;
}

inline JsonNode object(const QString& id, const QString& key, std::vector<JsonNode> children,
                       bool expanded = true)
{
    JsonNode node;
    node.id = id;
    node.key = key;
    node.leafType = JsonFieldType::object;
    node.container = JsonContainerKind::object;
    node.children = std::move(children);
    node.isExpanded = expanded;
    return node;
}

inline JsonNode array(const QString& id, const QString& key, std::vector<JsonNode> items,
                      JsonFieldType itemType = JsonFieldType::string, bool expanded = true)
{
    JsonNode node;
    node.id = id;
    node.key = key;
    // An array's leaf type repeats its item type, whereas object() sets the object type.
    node.leafType = itemType;
    node.container = JsonContainerKind::array;
    node.arrayItemType = itemType;
    node.children = std::move(items);
    node.isExpanded = expanded;
    return node;
}

// Keeps the order of the nodes and does not go into their children.
inline QStringList keysOf(const std::vector<JsonNode>& nodes)
{
    QStringList keys;
    for (const JsonNode& node : nodes) {
        keys << node.key;
    }
    return keys;
}

inline QStringList idsOf(const std::vector<JsonNode>& nodes)
{
    QStringList ids;
    for (const JsonNode& node : nodes) {
        ids << node.id;
    }
    return ids;
}

} // namespace mirt::properties::testing
