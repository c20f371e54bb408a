#pragma once

#include "publish/deploy/async_serial_gate.h"
#include "publish/deploy/deploy_settings.h"

#include <qcoro/qcorotask.h>

namespace mirt::platform {
class PreferencesStore;
class SecureStore;
} // namespace mirt::platform

namespace mirt::publish {

// Where the deploy credentials live: one secure store entry holding the credentials
// document. Older versions kept the document as the member "deploy" of the shared settings
// document; load moves it into the secure entry and only then removes the member. Loads and
// saves run one at a time, each reading and writing the whole entry, so two saves started
// close together both survive. Nothing is ever written in the clear.
class DeploySettingsRepository final {
public:
    static constexpr const char* kSecureKey = "deploy_credentials_v1";
    static constexpr const char* kSettingsDocumentKey = "vesko_app_settings_v1";
    static constexpr const char* kLegacyMember = "deploy";

    DeploySettingsRepository(platform::SecureStore& secureStore,
                             platform::PreferencesStore& preferences);

    // Never fails: an unreadable source is logged and skipped.
    [[nodiscard]] QCoro::Task<DeploySettings> load();
    // Replaces one platform's record; a failure is logged and raised (the entry unchanged).
    [[nodiscard]] QCoro::Task<void> savePlatformConfig(DeployPlatformKind kind,
                                                       std::optional<DeployPlatformConfig> config);

private:
    platform::SecureStore& m_secureStore;
    platform::PreferencesStore& m_preferences;
    AsyncSerialGate m_gate;
};

} // namespace mirt::publish
