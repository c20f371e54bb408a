#pragma once

#include "fonts/font_json_fields.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mirt::fonts {

// The file names of one font's (or one family's) regular, bold, italic and bold italic faces:
// bare names inside the user fonts folder.
struct FontVariantFiles {
    QString regular;
    std::optional<QString> bold;
    std::optional<QString> italic;
    std::optional<QString> boldItalic;

    [[nodiscard]] static FontVariantFiles fromJson(const FontJson& object);
    // Keys in the order regular, bold, italic, bold_italic; absent faces as null.
    [[nodiscard]] FontJson toJson() const;
    // The present names in the order regular, bold, italic, bold italic.
    [[nodiscard]] QStringList presentFiles() const;

    friend bool operator==(const FontVariantFiles&, const FontVariantFiles&) = default;
};

using FontVariantFilesMap = FontOrderedMap<FontVariantFiles>;

// Reads and writes a member holding a map of family name to variant files.
[[nodiscard]] FontVariantFilesMap variantFilesMapFromJson(const FontJson& object, const char* key);
[[nodiscard]] FontJson variantFilesMapToJson(const FontVariantFilesMap& map);

} // namespace mirt::fonts
