#pragma once

#include "analytics/device_info_data.h"
#include "analytics/umami_config.h"

#include <QString>
#include <QVariantMap>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class Clock;
class PreferencesStore;
class SecureStore;
} // namespace mirt::platform

namespace mirt::analytics {

class AnalyticsHttpClient;
class PersistedQueue;
class TrackingCollector;

// The analytics client: the collector over its offline queue, with the first-launch report.
// It owns the queue, not the transport.
class UmamiAnalytics final : public std::enable_shared_from_this<UmamiAnalytics> {
public:
    struct Services {
        // The queue database file ("<app data>/umami_queue.db").
        QString queuePath;
        const platform::Clock* clock = nullptr;
        platform::SecureStore* secureStore = nullptr;
        platform::PreferencesStore* preferences = nullptr;
        DeviceInfoData device;
    };

    // Builds the client and, on this installation's first launch, reports "first_open" (page
    // "/app/launch") and waits for that one attempt.
    [[nodiscard]] static QCoro::Task<std::shared_ptr<UmamiAnalytics>>
    create(UmamiConfig config, std::shared_ptr<AnalyticsHttpClient> transport, Services services);

    UmamiAnalytics(std::shared_ptr<TrackingCollector> collector,
                   std::shared_ptr<PersistedQueue> queue);

    [[nodiscard]] QCoro::Task<bool> trackEvent(QString name, QVariantMap data = {});
    [[nodiscard]] QCoro::Task<bool> trackPageView(QString url, QString title);
    [[nodiscard]] QCoro::Task<void> flush();
    // Once: the collector's last flush, then the queue closes.
    [[nodiscard]] QCoro::Task<void> dispose();

    [[nodiscard]] TrackingCollector& collector() const { return *m_collector; }
    [[nodiscard]] PersistedQueue& queue() const { return *m_queue; }

private:
    std::shared_ptr<TrackingCollector> m_collector;
    std::shared_ptr<PersistedQueue> m_queue;
    bool m_disposed = false;
};

} // namespace mirt::analytics
