/*
 * Reads the analytics id from the preferences and makes and stores a new one when the value is
 * absent or blank.
 */
#include "analytics/analytics_user_id_store.h"

#include "platform/preferences_store.h"
#include "platform/secure_random.h"

namespace mirt::analytics {

QString AnalyticsUserIdStore::loadOrCreate(platform::PreferencesStore& preferences)
{
    const QString key = QString::fromLatin1(kPreferenceKey);
    if (const auto stored = preferences.getString(key)) {
        const QString id = stored->trimmed();
        if (!id.isEmpty()) {
            return id;
        }
    }
    QString id = newId();
    // Stored before it is returned: if the write throws, no caller has used an id that was never
    // kept.
    preferences.setString(key, id);
    return id;
}

QString AnalyticsUserIdStore::newId()
{
    return platform::SecureRandom::uuidV4().toString(QUuid::WithoutBraces).toLower();
}

} // namespace mirt::analytics
