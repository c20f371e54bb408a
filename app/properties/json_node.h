#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace mirt::properties {

// The order is that of the add-field picker's type list.
enum class JsonFieldType { string, number, boolean, object };
enum class JsonContainerKind { none, object, array };

// The parent id of top-level fields; never the id of a node.
inline const QString kJsonRootParentId = QStringLiteral("__root__");

// One field of a property object. Values are immutable by convention: every tree operation
// returns new nodes and never changes one in place.
struct JsonNode {
    QString id;
    // Member name; for an array item its position as decimal text.
    QString key;
    JsonFieldType leafType = JsonFieldType::string;
    JsonContainerKind container = JsonContainerKind::none;
    // A leaf's scalar; null for containers and for a leaf without a value. A number leaf may
    // hold text while its typed entry is not yet a number.
    nlohmann::ordered_json value;
    std::vector<JsonNode> children;
    bool isExpanded = true;
    std::optional<JsonFieldType> arrayItemType;

    [[nodiscard]] bool isLeaf() const { return container == JsonContainerKind::none; }
    [[nodiscard]] bool isArray() const { return container == JsonContainerKind::array; }
    [[nodiscard]] bool isObject() const { return container == JsonContainerKind::object; }

    [[nodiscard]] JsonNode withKey(QString newKey) const;
    [[nodiscard]] JsonNode withValue(nlohmann::ordered_json newValue) const;
    [[nodiscard]] JsonNode withChildren(std::vector<JsonNode> newChildren) const;
    [[nodiscard]] JsonNode withExpanded(bool expanded) const;

    // Every field, for test failure messages and logs.
    [[nodiscard]] QString toString() const;

    bool operator==(const JsonNode&) const = default;
};

// The name the user sees: "string", "number", "boolean", "object".
[[nodiscard]] QString jsonFieldTypeName(JsonFieldType type);
// The value a new leaf of `type` starts with: "", 0, true; null for object.
[[nodiscard]] nlohmann::ordered_json defaultLeafValue(JsonFieldType type);

} // namespace mirt::properties
