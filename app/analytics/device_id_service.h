#pragma once

#include <qcoro/qcorotask.h>

namespace mirt::platform {
class PreferencesStore;
class SecureStore;
} // namespace mirt::platform

namespace mirt::analytics {

// Knows whether this installation has launched before, by the marker "umami_first_launch"
// in the keyring. The same marker is kept in the preferences too, so that a machine without
// a keyring does not count every launch as the first.
class DeviceIdService final {
public:
    static constexpr const char* kFirstLaunchKey = "umami_first_launch";

    DeviceIdService(platform::SecureStore& secureStore, platform::PreferencesStore& preferences);

    // True once per installation: answers and records in one go. Never throws.
    [[nodiscard]] QCoro::Task<bool> isFirstLaunch();

private:
    platform::SecureStore& m_secureStore;
    platform::PreferencesStore& m_preferences;
};

} // namespace mirt::analytics
