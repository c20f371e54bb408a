#pragma once

#include "platform/async_value.h"
#include "platform/notifier.h"
#include "platform/provider.h"
#include "publish/deploy/deploy_settings_repository.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::publish {

using DeploySettingsValue = platform::AsyncValue<DeploySettings>;

// The deploy credentials as the pages read them: loading, then data (loading never fails).
// Created on first use and kept for the life of the process. GUI thread only.
class DeploySettingsNotifier final : public platform::Notifier<DeploySettingsValue> {
    Q_OBJECT
public:
    // Starts the first load at once.
    explicit DeploySettingsNotifier(std::unique_ptr<DeploySettingsRepository> repository);

    // "loading", then the stored credentials.
    QCoro::Task<void> reload();
    // Stores one platform's record, then reloads. A failure is logged and raised; the
    // published value stays as it was.
    QCoro::Task<void> savePlatform(DeployPlatformKind kind, std::optional<DeployPlatformConfig> config);

    // The data when present, else the empty settings.
    [[nodiscard]] DeploySettings current() const;

private:
    std::unique_ptr<DeploySettingsRepository> m_repository;
    quint64 m_generation = 0;
};

[[nodiscard]] std::unique_ptr<DeploySettingsNotifier>
makeDeploySettingsNotifier(platform::ProviderContainer& container);

inline const platform::Provider<DeploySettingsNotifier> deploySettingsProvider{
    "deploySettingsProvider", makeDeploySettingsNotifier};

} // namespace mirt::publish
