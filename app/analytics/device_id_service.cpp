/*
 * Looks for the marker in the keyring, then in the preferences; finding it in either place answers
 * false. When neither shows it, both are written and the answer is true.
 */
#include "analytics/device_id_service.h"

#include "platform/preferences_store.h"
#include "platform/secure_store.h"

namespace mirt::analytics {

DeviceIdService::DeviceIdService(platform::SecureStore& secureStore,
                                 platform::PreferencesStore& preferences)
    : m_secureStore(secureStore), m_preferences(preferences)
{}

QCoro::Task<bool> DeviceIdService::isFirstLaunch()
{
    const QString key = QString::fromLatin1(kFirstLaunchKey);
    try {
        if ((co_await m_secureStore.read(key)).has_value()) {
            co_return false;
        }
    } catch (...) {
        // An unreadable keyring reads as no marker; the preferences decide then.
    }
    try {
        if (m_preferences.contains(key)) {
            co_return false;
        }
    } catch (...) {
    }
    // Each write has its own try, so a keyring that refuses the marker does not keep it out of the
    // preferences.
    try {
        co_await m_secureStore.write(key, QStringLiteral("1"));
    } catch (...) {
    }
    try {
        m_preferences.setString(key, QStringLiteral("1"));
    } catch (...) {
    }
    co_return true;
}

} // namespace mirt::analytics
