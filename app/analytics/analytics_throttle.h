#pragma once

#include <QHash>
#include <QString>
#include <chrono>

namespace mirt::platform {
class Clock;
class PreferencesStore;
} // namespace mirt::platform

namespace mirt::analytics {

// Lets an event through at most once per interval, also across restarts: the last sending
// time lives in memory and in the preference "analytics_last_<name>_at" (milliseconds since
// the epoch). Preference failures propagate; the caller drops that report.
class AnalyticsThrottle final {
public:
    static constexpr std::chrono::milliseconds kInterval = std::chrono::hours(1);

    AnalyticsThrottle(platform::PreferencesStore& preferences, const platform::Clock& clock);

    [[nodiscard]] static QString preferenceKey(const QString& name);

    [[nodiscard]] bool maySend(const QString& name);
    void markSent(const QString& name);

private:
    platform::PreferencesStore& m_preferences;
    const platform::Clock& m_clock;
    QHash<QString, qint64> m_lastSent;
};

} // namespace mirt::analytics
