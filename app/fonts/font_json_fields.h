#pragma once

#include "fonts/font_ordered_map.h"

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

namespace mirt::fonts {

using FontJson = nlohmann::ordered_json;

// Typed reads of the members of a font document's object. A missing or null optional member
// gives its default; a missing or null required member, or a value of another JSON type,
// raises FontFormatError naming the key.
class FontJsonFields final {
public:
    static void requireObject(const FontJson& value, const char* what);

    [[nodiscard]] static QString requiredText(const FontJson& object, const char* key);
    [[nodiscard]] static std::optional<QString> optionalText(const FontJson& object,
                                                             const char* key);
    [[nodiscard]] static bool requiredBool(const FontJson& object, const char* key);
    [[nodiscard]] static bool boolOr(const FontJson& object, const char* key, bool fallback);
    // Any JSON number; a fraction is cut off towards zero.
    [[nodiscard]] static qint64 requiredInteger(const FontJson& object, const char* key);
    [[nodiscard]] static QStringList textList(const FontJson& object, const char* key);
    [[nodiscard]] static FontOrderedMap<QString> textMap(const FontJson& object, const char* key);
    [[nodiscard]] static FontOrderedMap<QStringList> textListMap(const FontJson& object,
                                                                 const char* key);
    // The member's object, or none when missing or null.
    [[nodiscard]] static const FontJson* optionalObject(const FontJson& object, const char* key);

    [[nodiscard]] static QString toText(const FontJson& value, const char* key);
    [[nodiscard]] static FontJson fromText(const QString& text);
    [[nodiscard]] static FontJson fromOptionalText(const std::optional<QString>& text);
    [[nodiscard]] static FontJson fromTextMap(const FontOrderedMap<QString>& map);
    [[nodiscard]] static FontJson fromTextListMap(const FontOrderedMap<QStringList>& map);
    [[nodiscard]] static FontJson fromTextList(const QStringList& list);
};

} // namespace mirt::fonts
