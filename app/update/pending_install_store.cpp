/*
 * Keeps at most one pending install as a JSON text under one preference key. save() writes the
 * path and the release together, replacing the earlier record, and load() rebuilds both or returns
 * none, so a path never comes back without its release.
 */
#include "update/pending_install_store.h"

#include "platform/logging.h"
#include "platform/preferences_store.h"

MIRT_LOGGING_CATEGORY(lcPendingInstall, "mirt.update.pending")

namespace mirt::update {

PendingInstallStore::PendingInstallStore(platform::PreferencesStore& preferences)
    : m_preferences(preferences)
{
}

void PendingInstallStore::save(const QString& path, const LatestRelease& release)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["path"] = path.toStdString();
    object["release"] = release.toJson();
    m_preferences.setString(QLatin1String(kKey), QString::fromStdString(object.dump()));
}

std::optional<PendingInstallStore::Pending> PendingInstallStore::load() const
{
    const QString text = m_preferences.getString(QLatin1String(kKey)).value_or(QString());
    if (text.isEmpty()) {
        return std::nullopt;
    }
    try {
        const auto object = nlohmann::json::parse(text.toStdString());
        if (!object.is_object()) {
            return std::nullopt;
        }
        const auto path = object.find("path");
        const auto release = object.find("release");
        // Valid JSON of the wrong shape counts as no record and is not logged; the type tests also
        // keep the get and fromJson calls below from meeting an unexpected kind of value.
        if (path == object.end() || !path->is_string() || release == object.end() ||
            !release->is_object()) {
            return std::nullopt;
        }
        // Reads the record and not the disk: whether a file still exists at the path is for the
        // caller to find out.
        return Pending{QString::fromStdString(path->get<std::string>()),
                       LatestRelease::fromJson(*release)};
    } catch (const std::exception& error) {
        // Parse errors and the std::invalid_argument of fromJson both end here, so a damaged
        // record cannot stop the caller.
        qCWarning(lcPendingInstall) << "Pending install record is unreadable:" << error.what();
        return std::nullopt;
    }
}

void PendingInstallStore::clear()
{
    m_preferences.remove(QLatin1String(kKey));
}

} // namespace mirt::update
