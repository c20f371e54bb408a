/*
 * Publishes the deploy credentials as an observable value on top of the repository. Construction
 * and a successful save both go through reload, which publishes a loading state, waits for the
 * repository and then publishes the data. A generation counter settles which of several
 * overlapping reloads may publish.
 */
#include "publish/deploy/deploy_settings_notifier.h"

#include "platform/logging.h"
#include "platform/platform_service_providers.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"

#include <QPointer>

MIRT_LOGGING_CATEGORY(lcDeploySettingsNotifier, "mirt.publish.deploy.settings_notifier")

namespace mirt::publish {

DeploySettingsNotifier::DeploySettingsNotifier(std::unique_ptr<DeploySettingsRepository> repository)
    : m_repository(std::move(repository))
{
    (void)reload();
}

QCoro::Task<void> DeploySettingsNotifier::reload()
{
    // With reloads 1 and 2 in flight, the first finds 2 in m_generation when it resumes and drops
    // its result.
    const quint64 generation = ++m_generation;
    setState(DeploySettingsValue::loading().withPrevious(state()));
    // The notifier can be destroyed while the load is suspended, so self is tested before a member
    // is touched again.
    QPointer<DeploySettingsNotifier> self(this);
    DeploySettings loaded = co_await m_repository->load();
    // Only the latest reload publishes; an earlier one finishing late is stale.
    if (self && generation == m_generation) {
        setState(DeploySettingsValue::data(std::move(loaded)));
    }
}

QCoro::Task<void> DeploySettingsNotifier::savePlatform(DeployPlatformKind kind,
                                                       std::optional<DeployPlatformConfig> config)
{
    QPointer<DeploySettingsNotifier> self(this);
    try {
        co_await m_repository->savePlatformConfig(kind, std::move(config));
    } catch (const std::exception& error) {
        qCWarning(lcDeploySettingsNotifier)
            << "saving deploy credentials failed:" << QString::fromUtf8(error.what());
        throw;
    }
    // Reached only when the write succeeded, since the handler above rethrows. Reading the store
    // again publishes what it now holds.
    if (self) {
        co_await reload();
    }
}

DeploySettings DeploySettingsNotifier::current() const
{
    const DeploySettings* value = state().valueOrNull();
    return value != nullptr ? *value : DeploySettings{};
}

std::unique_ptr<DeploySettingsNotifier> makeDeploySettingsNotifier(platform::ProviderContainer& container)
{
    return std::make_unique<DeploySettingsNotifier>(std::make_unique<DeploySettingsRepository>(
        container.read(platform::secureStoreProvider),
        container.read(platform::preferencesStoreProvider)));
}

} // namespace mirt::publish
