#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <stdexcept>

namespace mirt::ui_kit {

// Tolerant readers for JSON values that may arrive wrapped in quotes.
class JsonTextUtils final {
public:
    // Removes one pair of enclosing double quotes, then one pair of enclosing single quotes.
    [[nodiscard]] static QString cleanJsonString(const QString& text);
    // A map as it stands, or a text decoded as a JSON object. Throws std::invalid_argument for
    // anything else ("Invalid JSON: " and the value) and for a text that is not an object.
    [[nodiscard]] static QVariantMap cleanJsonMap(const QVariant& value);
};

} // namespace mirt::ui_kit
