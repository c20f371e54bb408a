/*
 * Converts an installed font's record between its JSON manifest form and the in-memory struct, and
 * gathers the file names the record refers to. Reading and writing use the same keys, so a key
 * changed in fromJson must change in toJson too. A bad record surfaces as a FontFormatError, while
 * the file list is computed from the faces already loaded and takes its web names from
 * ManifestFontFilesResolve.
 */
#include "fonts/installed_font_entry.h"

#include "fonts/font_format_error.h"
#include "fonts/manifest_font_files_resolve.h"

namespace mirt::fonts {

// Fills a local entry, so a throw part-way never hands the caller a half-read record.
InstalledFontEntry InstalledFontEntry::fromJson(const FontJson& object)
{
    FontJsonFields::requireObject(object, "installed");
    InstalledFontEntry entry;
    entry.displayName = FontJsonFields::requiredText(object, "display_name");
    entry.names = FontJsonFields::textMap(object, "names");
    entry.version = FontJsonFields::optionalText(object, "version");
    entry.isProtected = FontJsonFields::requiredBool(object, "protected");
    entry.source = FontInstallSourceText::fromJson(object, "source");
    entry.supporting = FontJsonFields::boolOr(object, "supporting", false);
    entry.zip = FontJsonFields::optionalText(object, "zip");
    entry.sha256 = FontJsonFields::optionalText(object, "sha256");
    entry.families = FontJsonFields::textListMap(object, "families");
    entry.filesByFamily = variantFilesMapFromJson(object, "files_by_family");
    entry.webFilesByFamily = variantFilesMapFromJson(object, "web_files_by_family");
    // The entry's own faces are mandatory, because ManifestFontFilesResolve::resolve falls back to
    // them for a blank or unknown family.
    const FontJson* files = FontJsonFields::optionalObject(object, "files");
    if (files == nullptr) {
        throw FontFormatError("\"files\" is required");
    }
    entry.files = FontVariantFiles::fromJson(*files);
    const QString installedAt = FontJsonFields::requiredText(object, "installed_at");
    const std::optional<FontTimestamp> time = FontTimestampText::parse(installedAt);
    if (!time) {
        throw FontFormatError("\"installed_at\" is not a date-time: " + installedAt.toStdString());
    }
    entry.installedAt = *time;
    return entry;
}

FontJson InstalledFontEntry::toJson() const
{
    FontJson object = FontJson::object();
    object["display_name"] = displayName.toStdString();
    object["names"] = FontJsonFields::fromTextMap(names);
    object["version"] = FontJsonFields::fromOptionalText(version);
    object["protected"] = isProtected;
    object["source"] = FontInstallSourceText::name(source).toStdString();
    object["supporting"] = supporting;
    object["zip"] = FontJsonFields::fromOptionalText(zip);
    object["sha256"] = FontJsonFields::fromOptionalText(sha256);
    object["families"] = FontJsonFields::fromTextListMap(families);
    object["files_by_family"] = variantFilesMapToJson(filesByFamily);
    object["web_files_by_family"] = variantFilesMapToJson(webFilesByFamily);
    object["files"] = files.toJson();
    object["installed_at"] = FontTimestampText::format(installedAt).toStdString();
    return object;
}

QStringList InstalledFontEntry::fileNames() const
{
    // Own faces come first, then family faces, then web files, and removeDuplicates keeps the
    // first occurrence. Own "a.ttf" plus a family with "a.ttf" and "b.ttf" gives "a.ttf", "b.ttf".
    // Names differing only in case remain separate.
    QStringList names = files.presentFiles();
    for (const auto& [family, familyFiles] : filesByFamily) {
        names.append(familyFiles.presentFiles());
    }
    names.append(ManifestFontFilesResolve::allWebDeclaredFileNames(*this));
    names.removeDuplicates();
    return names;
}

} // namespace mirt::fonts
