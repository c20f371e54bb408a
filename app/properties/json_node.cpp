/*
 * Implements the copying edits of a node, its debug text, and the names and starting values of the
 * field types. Each with-method copies the whole node, subtree included, and replaces one member
 * in the copy, so the original stays as it was.
 */
#include "properties/json_node.h"

#include <QStringList>

namespace mirt::properties {

// The id is kept, so the renamed node still counts as the same one wherever nodes are looked up by
// id, as JsonNodeList does with its rows.
JsonNode JsonNode::withKey(QString newKey) const
{
    JsonNode copy = *this;
    copy.key = std::move(newKey);
    return copy;
}

JsonNode JsonNode::withValue(nlohmann::ordered_json newValue) const
{
    JsonNode copy = *this;
    copy.value = std::move(newValue);
    return copy;
}

JsonNode JsonNode::withChildren(std::vector<JsonNode> newChildren) const
{
    JsonNode copy = *this;
    copy.children = std::move(newChildren);
    return copy;
}

JsonNode JsonNode::withExpanded(bool expanded) const
{
    JsonNode copy = *this;
    copy.isExpanded = expanded;
    return copy;
}

QString JsonNode::toString() const
{
    // Indexed by the enumerator's number, so the order must match JsonContainerKind.
    static const char* const kContainerNames[] = {"none", "object", "array"};
    QStringList kids;
    for (const JsonNode& child : children) {
        kids << child.toString();
    }
    // The single arg call with all the texts fills the markers in one pass, so a key or value that
    // itself contains "%1" is left as it is. Chained calls would replace it.
    return QStringLiteral("JsonNode(id: %1, key: %2, leafType: %3, container: %4, value: %5, "
                          "children: [%6], isExpanded: %7, arrayItemType: %8)")
        .arg(id, key, jsonFieldTypeName(leafType),
             QString::fromLatin1(kContainerNames[static_cast<int>(container)]),
             QString::fromStdString(value.dump()), kids.join(QStringLiteral(", ")),
             isExpanded ? QStringLiteral("true") : QStringLiteral("false"),
             arrayItemType ? jsonFieldTypeName(*arrayItemType) : QStringLiteral("null"));
}

// The names are also part of the picker buttons' object names, such as "json_picker_type_number",
// so changing one changes those too.
QString jsonFieldTypeName(JsonFieldType type)
{
    switch (type) {
    case JsonFieldType::string:
        return QStringLiteral("string");
    case JsonFieldType::number:
        return QStringLiteral("number");
    case JsonFieldType::boolean:
        return QStringLiteral("boolean");
    case JsonFieldType::object:
        return QStringLiteral("object");
    }
    return QStringLiteral("string");
}

// The C++ type of each literal decides the JSON type: "" becomes a string, 0 an integer and true a
// boolean, while nullptr becomes null.
nlohmann::ordered_json defaultLeafValue(JsonFieldType type)
{
    switch (type) {
    case JsonFieldType::string:
        return "";
    case JsonFieldType::number:
        return 0;
    case JsonFieldType::boolean:
        return true;
    case JsonFieldType::object:
        return nullptr;
    }
    return nullptr;
}

} // namespace mirt::properties
