#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace mirt::update {

// Typed reads of manifest fields: a missing or null key gives none, a value of another type
// throws std::invalid_argument so that the whole document is refused.
class UpdateJsonFields final {
public:
    [[nodiscard]] static std::optional<QString> text(const nlohmann::json& object,
                                                     const std::string& key);
    // Numbers are truncated to an integer.
    [[nodiscard]] static std::optional<qint64> integer(const nlohmann::json& object,
                                                       const std::string& key);
    [[nodiscard]] static std::optional<bool> boolean(const nlohmann::json& object,
                                                     const std::string& key);
    // A text, or null for none.
    [[nodiscard]] static nlohmann::ordered_json orNull(const std::optional<QString>& value);
};

} // namespace mirt::update
