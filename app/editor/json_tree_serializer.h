#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace mirt::editor {

// A note's front matter as JSON text and back. The map keeps its members in the order they
// were given, so two maps with the same members in another order encode differently.
class JsonTreeSerializer final {
public:
    JsonTreeSerializer() = delete;

    // Compact JSON text; "{}" for an empty map (or a value that is not an object).
    [[nodiscard]] static QString encodeMetaMap(const nlohmann::ordered_json& map);
    // The object of the text; an empty object for blank text, invalid JSON or another JSON
    // type (both logged).
    [[nodiscard]] static nlohmann::ordered_json parseMetaMap(const QString& text);
};

} // namespace mirt::editor
