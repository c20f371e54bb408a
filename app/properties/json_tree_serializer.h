#pragma once

#include "properties/json_node.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

namespace mirt::properties {

// Converts between meta maps (JSON objects in member order), property trees and the stored
// compact JSON text.
class JsonTreeSerializer final {
public:
    JsonTreeSerializer() = delete;

    // One node per member, in order, each with a fresh id and expanded. A null member becomes a
    // string leaf without a value, so it exports as null again.
    [[nodiscard]] static std::vector<JsonNode> importFromJson(const nlohmann::ordered_json& map);
    [[nodiscard]] static nlohmann::ordered_json exportJson(const std::vector<JsonNode>& roots);
    [[nodiscard]] static nlohmann::ordered_json nodeToJsonValue(const JsonNode& node);

    // The note editor's stored form; the editor owns the one implementation.
    [[nodiscard]] static QString encodeMetaMap(const nlohmann::ordered_json& map);
    [[nodiscard]] static nlohmann::ordered_json parseMetaMap(const QString& text);
};

} // namespace mirt::properties
