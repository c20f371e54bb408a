#pragma once
// The update controller and what it needs to know about this copy. The shell overrides
// appUpdateEnvironmentProvider at start-up with the installed version, the build's settings
// and the documents root; without that nothing is fetched (no update base address).

#include "core_bridge/core_lib.h"
#include "platform/platform_service_providers.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "update/app_update_controller.h"

namespace mirt::update {

inline const platform::Provider<AppUpdateEnvironment> appUpdateEnvironmentProvider{
    "appUpdateEnvironmentProvider"};

inline const platform::Provider<AppUpdateController> appUpdateControllerProvider{
    "appUpdateControllerProvider", [](platform::ProviderContainer& container) {
        AppUpdateController::Services services{
            container.read(platform::httpClientProvider),
            container.read(platform::preferencesStoreProvider),
            container.read(platform::clockProvider),
            container.read(platform::installerProvider),
            container.read(platform::addressOpenerProvider),
            [](const QString& sha256Hex, const QString& filePath,
               const QString& signatureBase64) {
                core_bridge::coreApi().verifyOtaArtifact(filePath, sha256Hex, signatureBase64);
            },
            {}};
        return std::make_unique<AppUpdateController>(container.read(appUpdateEnvironmentProvider),
                                                     std::move(services));
    }};

} // namespace mirt::update
