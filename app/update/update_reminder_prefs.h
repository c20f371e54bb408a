#pragma once

#include "update/latest_release.h"

#include <QString>

namespace mirt::platform {
class Clock;
class PreferencesStore;
} // namespace mirt::platform

namespace mirt::update {

// The user's "not today" and "skip this version" choices, on the preferences store. Every
// operation may throw PreferencesUnavailableError.
class UpdateReminderPrefs final {
public:
    static constexpr const char* kSnoozeDayKey = "app_update_optional_snooze_calendar_day";
    static constexpr const char* kIgnoredFingerprintKey = "app_update_ignored_release_fingerprint";
    static constexpr const char* kInstallOpenFailedFingerprintKey =
        "app_update_install_open_failed_fingerprint";

    UpdateReminderPrefs(platform::PreferencesStore& preferences, const platform::Clock& clock);

    [[nodiscard]] bool isSnoozedToday() const;
    void snoozeToday();
    [[nodiscard]] bool isReleaseIgnored(const LatestRelease& release) const;
    void ignoreRelease(const LatestRelease& release);
    // The user was told that nothing on this computer opens the release's package: start-up
    // stops offering it (a check from the settings still does).
    [[nodiscard]] bool isInstallOpenFailureTold(const LatestRelease& release) const;
    void rememberInstallOpenFailureTold(const LatestRelease& release);

    // The local date as "YYYY-MM-DD".
    [[nodiscard]] static QString calendarDay(const platform::Clock& clock);

private:
    platform::PreferencesStore& m_preferences;
    const platform::Clock& m_clock;
};

} // namespace mirt::update
