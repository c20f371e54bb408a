/*
 * Fills the service's environment with the application's real parts: references borrowed from the
 * container, a factory for the transport, and texts taken from the build settings and the
 * application object.
 */
#include "analytics/analytics_environment.h"

#include "analytics/analytics_consent_provider.h"
#include "platform/build_settings.h"
#include "platform/platform_service_providers.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace mirt::analytics {

AnalyticsEnvironment AnalyticsEnvironment::standard(platform::ProviderContainer& container)
{
    AnalyticsEnvironment environment;
    environment.preferences = &container.read(platform::preferencesStoreProvider);
    environment.secureStore = &container.read(platform::secureStoreProvider);
    environment.clock = &container.read(platform::clockProvider);
    environment.consent = &container.read(analyticsConsentProvider);
    // A factory instead of a client: no client exists until this is called, and each call makes a
    // separate one.
    environment.makeHttpClient = [] { return std::make_shared<platform::NetworkHttpClient>(); };
    // AppDataLocation is built from the organisation and application names, so these must be set
    // on QCoreApplication before this runs.
    environment.queueDirectory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    environment.endpoint = platform::BuildSettings::analyticsEndpoint();
    environment.websiteId = platform::BuildSettings::analyticsWebsiteId();
    environment.hostName = platform::BuildSettings::analyticsHostName();
    environment.appVersion = QCoreApplication::applicationVersion();
    return environment;
}

} // namespace mirt::analytics
