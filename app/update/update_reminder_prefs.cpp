/*
 * Stores each reminder choice as one text and answers a query by comparing it with the current day
 * or release fingerprint. Nothing has to be cleared: a new day or another release simply stops
 * matching.
 */
#include "update/update_reminder_prefs.h"

#include "platform/clock.h"
#include "platform/preferences_store.h"

namespace mirt::update {

// Both arguments are kept as references and must outlive this object.
UpdateReminderPrefs::UpdateReminderPrefs(platform::PreferencesStore& preferences,
                                         const platform::Clock& clock)
    : m_preferences(preferences), m_clock(clock)
{
}

// Snoozing and checking share this format. A snooze set at 23:50 ends at local midnight, not after
// 24 hours.
QString UpdateReminderPrefs::calendarDay(const platform::Clock& clock)
{
    return clock.nowLocal().date().toString(QStringLiteral("yyyy-MM-dd"));
}

bool UpdateReminderPrefs::isSnoozedToday() const
{
    return m_preferences.getString(QLatin1String(kSnoozeDayKey)) == calendarDay(m_clock);
}

void UpdateReminderPrefs::snoozeToday()
{
    m_preferences.setString(QLatin1String(kSnoozeDayKey), calendarDay(m_clock));
}

bool UpdateReminderPrefs::isReleaseIgnored(const LatestRelease& release) const
{
    return m_preferences.getString(QLatin1String(kIgnoredFingerprintKey)) == release.fingerprint();
}

void UpdateReminderPrefs::ignoreRelease(const LatestRelease& release)
{
    // There is one slot, so ignoring a second release forgets the first.
    m_preferences.setString(QLatin1String(kIgnoredFingerprintKey), release.fingerprint());
}

bool UpdateReminderPrefs::isInstallOpenFailureTold(const LatestRelease& release) const
{
    return m_preferences.getString(QLatin1String(kInstallOpenFailedFingerprintKey)) ==
           release.fingerprint();
}

void UpdateReminderPrefs::rememberInstallOpenFailureTold(const LatestRelease& release)
{
    m_preferences.setString(QLatin1String(kInstallOpenFailedFingerprintKey),
                            release.fingerprint());
}

} // namespace mirt::update
