/*
 * Turns the manifest's JSON object into a LatestReleaseManifest and back. fromJson fills a local
 * manifest field by field and returns it complete, or throws, so a caller never gets a half-read
 * one. toJson writes absent values as null, and fromJson takes a null release_notes_i18n as
 * absent, which lets a stored release be read back later.
 */
#include "update/latest_release_manifest.h"

#include "update/update_json_fields.h"

#include <stdexcept>

namespace mirt::update {

LatestReleaseManifest LatestReleaseManifest::fromJson(const nlohmann::json& object)
{
    if (!object.is_object()) {
        throw std::invalid_argument("manifest is not an object");
    }
    LatestReleaseManifest manifest;
    // These two have no default: without a version and a build number there is nothing to compare
    // with the installed program, so the whole manifest is refused.
    const auto version = UpdateJsonFields::text(object, "version");
    const auto buildNumber = UpdateJsonFields::integer(object, "build_number");
    if (!version || !buildNumber) {
        throw std::invalid_argument("manifest lacks \"version\" or \"build_number\"");
    }
    manifest.version = *version;
    manifest.buildNumber = *buildNumber;
    // Assigned when the manifest names one, so that otherwise the default from the member's
    // initializer stays.
    if (const auto packageId = UpdateJsonFields::text(object, "package_id")) {
        manifest.packageId = *packageId;
    }
    manifest.releaseDate = UpdateJsonFields::text(object, "release_date");
    manifest.releaseNotes = UpdateJsonFields::text(object, "release_notes").value_or(QString());
    // A missing key and an explicit null both leave the optional empty. An empty object gives a
    // present but empty map instead, and toJson keeps the two apart by writing null or {}.
    const auto notes = object.find("release_notes_i18n");
    if (notes != object.end() && !notes->is_null()) {
        if (!notes->is_object()) {
            throw std::invalid_argument("manifest field \"release_notes_i18n\" is not an object");
        }
        QMap<QString, QString> byLanguage;
        for (const auto& [language, text] : notes->items()) {
            // One entry that is not a string rejects the whole manifest, not just that language.
            if (!text.is_string()) {
                throw std::invalid_argument("release notes for a language are not a text");
            }
            byLanguage.insert(QString::fromStdString(language),
                              QString::fromStdString(text.get<std::string>()));
        }
        manifest.releaseNotesI18n = byLanguage;
    }
    manifest.mandatory = UpdateJsonFields::boolean(object, "mandatory").value_or(false);
    manifest.rolloutPercent = UpdateJsonFields::integer(object, "rollout_percent").value_or(100);
    manifest.appStoreUrl = UpdateJsonFields::text(object, "app_store_url");
    manifest.appStoreId = UpdateJsonFields::text(object, "app_store_id");
    return manifest;
}

nlohmann::ordered_json LatestReleaseManifest::toJson() const
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["version"] = version.toStdString();
    object["build_number"] = buildNumber;
    object["package_id"] = packageId.toStdString();
    object["release_date"] = UpdateJsonFields::orNull(releaseDate);
    object["release_notes"] = releaseNotes.toStdString();
    if (releaseNotesI18n) {
        nlohmann::ordered_json notes = nlohmann::ordered_json::object();
        // QMap iterates in key order, so the languages come out sorted ("de", "en", "zh") and
        // equal manifests give the same text.
        for (auto it = releaseNotesI18n->cbegin(); it != releaseNotesI18n->cend(); ++it) {
            notes[it.key().toStdString()] = it.value().toStdString();
        }
        object["release_notes_i18n"] = notes;
    } else {
        object["release_notes_i18n"] = nullptr;
    }
    object["mandatory"] = mandatory;
    object["rollout_percent"] = rolloutPercent;
    object["app_store_url"] = UpdateJsonFields::orNull(appStoreUrl);
    object["app_store_id"] = UpdateJsonFields::orNull(appStoreId);
    return object;
}

} // namespace mirt::update
