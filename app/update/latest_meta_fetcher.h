#pragma once

#include "update/app_update_phase.h"
#include "update/latest_release.h"

#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class Clock;
class HttpClient;
class PreferencesStore;
} // namespace mirt::platform

namespace mirt::update {

// Fetches this platform's release manifest from the update base address. A cold-start check
// reuses the release of an earlier fetch on the day it last succeeded; a manual one always
// asks the server.
class LatestMetaFetcher final {
public:
    static constexpr const char* kLastCheckDayKey = "app_update_last_successful_meta_check_day";
    static constexpr const char* kPlatformName = "linux";
    static constexpr qint64 kMaxManifestBytes = 1024 * 1024;
    // The whole fetch, however steadily a slow server sends its bytes.
    static constexpr std::chrono::seconds kTotalTimeout{60};

    LatestMetaFetcher(platform::HttpClient& http, const platform::Clock& clock,
                      OtaArtifactResolver::Processor processor);

    // "<base without trailing slashes>/app-pkgs/linux/latest.json"; empty for an empty base.
    [[nodiscard]] static QString manifestAddress(const QString& baseUrl);

    // None on any failure (logged).
    [[nodiscard]] QCoro::Task<std::optional<LatestRelease>>
    fetch(QString baseUrl, platform::PreferencesStore& preferences,
          std::optional<LatestRelease> kept, AppUpdateTrigger trigger);

private:
    platform::HttpClient& m_http;
    const platform::Clock& m_clock;
    OtaArtifactResolver::Processor m_processor;
};

} // namespace mirt::update
