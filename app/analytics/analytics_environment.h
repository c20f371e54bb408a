#pragma once

#include "analytics/device_info_data.h"

#include <QString>
#include <functional>
#include <memory>

namespace mirt::platform {
class Clock;
class HttpClient;
class PreferencesStore;
class ProviderContainer;
class SecureStore;
} // namespace mirt::platform

namespace mirt::analytics {

class AnalyticsConsent;

// Everything the reporting service reaches outside itself; tests fill it with fakes and
// temporary folders. The pointers outlive the service.
struct AnalyticsEnvironment {
    platform::PreferencesStore* preferences = nullptr;
    platform::SecureStore* secureStore = nullptr;
    const platform::Clock* clock = nullptr;
    AnalyticsConsent* consent = nullptr;
    // A transport of the service's own, released when the service is disposed.
    std::function<std::shared_ptr<platform::HttpClient>()> makeHttpClient;
    // Folder of the offline queue's database.
    QString queueDirectory;
    // The collector (settings of the build); an empty endpoint or website id keeps the
    // service silent.
    QString endpoint;
    QString websiteId;
    QString hostName;
    // The installed version, as "app_launch" reports it.
    QString appVersion;
    std::function<DeviceInfoData()> deviceInfo = [] { return DeviceInfoData::gather(); };

    [[nodiscard]] bool collectorConfigured() const
    {
        return !endpoint.trimmed().isEmpty() && !websiteId.trimmed().isEmpty();
    }

    // The application's: the container's preferences, keyring, clock and consent, a network
    // client, the application data folder and the build settings.
    [[nodiscard]] static AnalyticsEnvironment standard(platform::ProviderContainer& container);
};

} // namespace mirt::analytics
