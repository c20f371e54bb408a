/*
 * Converts one catalogue font between its JSON object and the struct, and decides which download
 * addresses apply. Reading and writing use the same set of keys, so a new field has to be added to
 * both directions to survive a round trip.
 */
#include "fonts/remote_font_index_item.h"

namespace mirt::fonts {

RemoteFontIndexItem RemoteFontIndexItem::fromJson(const FontJson& object)
{
    FontJsonFields::requireObject(object, "items");
    RemoteFontIndexItem item;
    // Name, id, sha256 and size go through the required readers, the other fields through readers
    // that allow for absence.
    item.name = FontJsonFields::requiredText(object, "name");
    item.names = FontJsonFields::textMap(object, "names");
    item.id = FontJsonFields::requiredText(object, "id");
    item.product = FontJsonFields::optionalText(object, "product");
    item.region = FontJsonFields::optionalText(object, "region");
    item.defaultFamily = FontJsonFields::optionalText(object, "default_family");
    item.preinstall = FontJsonFields::boolOr(object, "preinstall", false);
    item.supporting = FontJsonFields::boolOr(object, "supporting", false);
    item.downloadUrls = FontJsonFields::textList(object, "download_urls");
    item.zip = FontJsonFields::optionalText(object, "zip");
    item.families = FontJsonFields::textListMap(object, "families");
    item.filesByFamily = variantFilesMapFromJson(object, "files_by_family");
    item.webFilesByFamily = variantFilesMapFromJson(object, "web_files_by_family");
    item.sha256 = FontJsonFields::requiredText(object, "sha256");
    item.size = FontJsonFields::requiredInteger(object, "size");
    item.version = FontJsonFields::optionalText(object, "version");
    return item;
}

FontJson RemoteFontIndexItem::toJson() const
{
    // Each key is written whatever its field holds, so an unset optional goes through its
    // converter too instead of being left out here.
    FontJson object = FontJson::object();
    object["name"] = name.toStdString();
    object["names"] = FontJsonFields::fromTextMap(names);
    object["id"] = id.toStdString();
    object["product"] = FontJsonFields::fromOptionalText(product);
    object["region"] = FontJsonFields::fromOptionalText(region);
    object["default_family"] = FontJsonFields::fromOptionalText(defaultFamily);
    object["preinstall"] = preinstall;
    object["supporting"] = supporting;
    object["download_urls"] = FontJsonFields::fromTextList(downloadUrls);
    object["zip"] = FontJsonFields::fromOptionalText(zip);
    object["families"] = FontJsonFields::fromTextListMap(families);
    object["files_by_family"] = variantFilesMapToJson(filesByFamily);
    object["web_files_by_family"] = variantFilesMapToJson(webFilesByFamily);
    object["sha256"] = sha256.toStdString();
    object["size"] = size;
    object["version"] = FontJsonFields::fromOptionalText(version);
    return object;
}

QStringList RemoteFontIndexItem::effectiveDownloadUrls() const
{
    // The list replaces "zip" rather than being joined with it: a list of a and b with zip c gives
    // a and b, and c is not tried. With neither, the result is empty and the caller has nothing to
    // download.
    if (!downloadUrls.isEmpty()) {
        return downloadUrls;
    }
    if (zip && !zip->isEmpty()) {
        return {*zip};
    }
    return {};
}

} // namespace mirt::fonts
