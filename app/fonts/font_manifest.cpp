/*
 * Converts the manifest between its JSON form and the map of installed entries. Nothing is caught
 * here, so one entry that raises refuses the whole manifest and the caller decides what follows.
 */
#include "fonts/font_manifest.h"

#include "fonts/font_format_error.h"

namespace mirt::fonts {

FontManifest FontManifest::fromJson(const FontJson& object)
{
    FontJsonFields::requireObject(object, "manifest.json");
    FontManifest manifest;
    const FontJson* installed = FontJsonFields::optionalObject(object, "installed");
    if (installed == nullptr) {
        return manifest;
    }
    for (const auto& [id, entry] : installed->items()) {
        manifest.installed.insertOrAssign(QString::fromStdString(id),
                                          InstalledFontEntry::fromJson(entry));
    }
    return manifest;
}

FontJson FontManifest::toJson() const
{
    // The member is written even with no fonts installed, giving {"installed":{}}, which fromJson
    // reads back as an empty manifest.
    FontJson entries = FontJson::object();
    for (const auto& [id, entry] : installed) {
        entries[id.toStdString()] = entry.toJson();
    }
    FontJson root = FontJson::object();
    root["installed"] = std::move(entries);
    return root;
}

QByteArray FontManifest::encode() const
{
    return QByteArray::fromStdString(toJson().dump());
}

} // namespace mirt::fonts
