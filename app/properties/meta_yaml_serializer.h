#pragma once

#include "properties/meta_yaml_parse_result.h"

#include <QString>
#include <nlohmann/json.hpp>

namespace mirt::properties {

// A meta map as block-style YAML and back. Texts are written bare where YAML reads them back
// as the same text, else double-quoted or as literal blocks, so every map survives a round trip.
class MetaYamlSerializer final {
public:
    MetaYamlSerializer() = delete;

    // The empty text for an empty map; otherwise lines ending with one line break.
    [[nodiscard]] static QString encode(const nlohmann::ordered_json& map);
    // Never throws: broken YAML, a root that is not a mapping or a value JSON cannot hold give
    // an error result.
    [[nodiscard]] static MetaYamlParseResult parse(const QString& text);

    // What a plain (unquoted) YAML scalar means: null, bool, integer, real or text.
    [[nodiscard]] static nlohmann::ordered_json resolvePlainScalar(const std::string& text);
};

} // namespace mirt::properties
