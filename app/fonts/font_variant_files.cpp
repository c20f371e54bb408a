/*
 * Moves a font's face names between the struct and JSON, alone or as a map keyed by family name.
 * The map functions go through the single-font ones for each entry, so both forms share one
 * layout.
 */
#include "fonts/font_variant_files.h"

#include "fonts/font_format_error.h"

namespace mirt::fonts {

FontVariantFiles FontVariantFiles::fromJson(const FontJson& object)
{
    FontJsonFields::requireObject(object, "files");
    FontVariantFiles files;
    files.regular = FontJsonFields::requiredText(object, "regular");
    files.bold = FontJsonFields::optionalText(object, "bold");
    files.italic = FontJsonFields::optionalText(object, "italic");
    files.boldItalic = FontJsonFields::optionalText(object, "bold_italic");
    return files;
}

FontJson FontVariantFiles::toJson() const
{
    FontJson object = FontJson::object();
    object["regular"] = regular.toStdString();
    object["bold"] = FontJsonFields::fromOptionalText(bold);
    object["italic"] = FontJsonFields::fromOptionalText(italic);
    object["bold_italic"] = FontJsonFields::fromOptionalText(boldItalic);
    return object;
}

// The regular name is put in unconditionally, even when it is empty; the others appear only when
// set, so the list has one to four entries.
QStringList FontVariantFiles::presentFiles() const
{
    QStringList names{regular};
    for (const auto* face : {&bold, &italic, &boldItalic}) {
        if (face->has_value()) {
            names.append(**face);
        }
    }
    return names;
}

FontVariantFilesMap variantFilesMapFromJson(const FontJson& object, const char* key)
{
    FontVariantFilesMap map;
    const FontJson* value = FontJsonFields::optionalObject(object, key);
    // A null result means there is no map to read, and the caller gets an empty one.
    if (value == nullptr) {
        return map;
    }
    for (const auto& [family, files] : value->items()) {
        // Nothing is caught here, so an error raised by one family's entry ends the whole read
        // instead of dropping that family.
        map.insertOrAssign(QString::fromStdString(family), FontVariantFiles::fromJson(files));
    }
    return map;
}

FontJson variantFilesMapToJson(const FontVariantFilesMap& map)
{
    FontJson object = FontJson::object();
    for (const auto& [family, files] : map) {
        object[family.toStdString()] = files.toJson();
    }
    return object;
}

} // namespace mirt::fonts
