#pragma once

#include "update/latest_release.h"

#include <QString>
#include <optional>

namespace mirt::platform {
class PreferencesStore;
}

namespace mirt::update {

// A verified package kept across restarts: its path and the release it belongs to, as JSON in
// one preference.
class PendingInstallStore final {
public:
    static constexpr const char* kKey = "app_update_pending_install_json";

    struct Pending {
        QString path;
        LatestRelease release;
    };

    explicit PendingInstallStore(platform::PreferencesStore& preferences);

    void save(const QString& path, const LatestRelease& release);
    // None when absent, empty or unreadable (an unreadable value is logged and left stored).
    [[nodiscard]] std::optional<Pending> load() const;
    void clear();

private:
    platform::PreferencesStore& m_preferences;
};

} // namespace mirt::update
