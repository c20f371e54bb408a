/*
 * Limits how often a named event goes out, judged by the time it was last marked as sent.
 * maySend() only answers the question; the caller has to follow a send with markSent(), which
 * records the time in memory and in the preferences.
 */
#include "analytics/analytics_throttle.h"

#include "platform/clock.h"
#include "platform/preferences_store.h"

namespace mirt::analytics {

AnalyticsThrottle::AnalyticsThrottle(platform::PreferencesStore& preferences,
                                     const platform::Clock& clock)
    : m_preferences(preferences), m_clock(clock)
{}

QString AnalyticsThrottle::preferenceKey(const QString& name)
{
    return QStringLiteral("analytics_last_%1_at").arg(name);
}

bool AnalyticsThrottle::maySend(const QString& name)
{
    const qint64 now = m_clock.currentMSecsSinceEpoch();
    const qint64 interval = kInterval.count();
    // Memory can only refuse; a missing or expired entry falls through to the stored time.
    if (const auto it = m_lastSent.constFind(name);
        it != m_lastSent.cend() && now - *it < interval) {
        return false;
    }
    const std::optional<qint64> stored = m_preferences.getInt(preferenceKey(name));
    // An age equal to the interval already allows the next send.
    if (!stored || now - *stored >= interval) {
        return true;
    }
    // Remembered so that further refusals need no look into the preferences.
    m_lastSent.insert(name, *stored);
    return false;
}

void AnalyticsThrottle::markSent(const QString& name)
{
    const qint64 now = m_clock.currentMSecsSinceEpoch();
    m_lastSent.insert(name, now);
    m_preferences.setInt(preferenceKey(name), now);
}

} // namespace mirt::analytics
