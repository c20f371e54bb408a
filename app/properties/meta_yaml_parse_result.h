#pragma once

#include <QString>
#include <vesko/yaml/yaml_refusal.h>
#include <nlohmann/json.hpp>
#include <optional>

namespace mirt::properties {

enum class MetaYamlParseErrorKind { syntax, rootNotObject, notJsonCompatible, refused };

// The outcome of reading YAML text as a meta map: the map, or what kind of failure. `detail`
// (the reader's message with line and column, for syntax errors) is for logs, not for users;
// `refusal` says which bound a refused text went past.
class MetaYamlParseResult final {
public:
    [[nodiscard]] static MetaYamlParseResult ok(nlohmann::ordered_json map);
    [[nodiscard]] static MetaYamlParseResult error(MetaYamlParseErrorKind kind,
                                                   std::optional<QString> detail = std::nullopt);
    [[nodiscard]] static MetaYamlParseResult refused(const vesko::yaml::YamlRefusal& refusal);

    [[nodiscard]] bool isOk() const { return !m_kind.has_value(); }
    [[nodiscard]] const nlohmann::ordered_json& map() const { return m_map; }
    [[nodiscard]] std::optional<MetaYamlParseErrorKind> kind() const { return m_kind; }
    [[nodiscard]] const std::optional<QString>& detail() const { return m_detail; }
    [[nodiscard]] const std::optional<vesko::yaml::YamlRefusal>& refusal() const { return m_refusal; }

    [[nodiscard]] QString toString() const;

    bool operator==(const MetaYamlParseResult&) const = default;

private:
    MetaYamlParseResult() = default;

    nlohmann::ordered_json m_map = nlohmann::ordered_json::object();
    std::optional<MetaYamlParseErrorKind> m_kind;
    std::optional<QString> m_detail;
    std::optional<vesko::yaml::YamlRefusal> m_refusal;
};

} // namespace mirt::properties
