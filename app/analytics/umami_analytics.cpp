/*
 * Wires queue, collector and client together and forwards the client's calls to the collector.
 * create shares one queue between collector and client and awaits the first-launch report before
 * handing the client out. Once dispose has set m_disposed, tracking calls answer false and flush
 * does nothing.
 */
#include "analytics/umami_analytics.h"

#include "analytics/device_id_service.h"
#include "analytics/persisted_queue.h"
#include "analytics/tracking_collector.h"

namespace mirt::analytics {

QCoro::Task<std::shared_ptr<UmamiAnalytics>>
UmamiAnalytics::create(UmamiConfig config, std::shared_ptr<AnalyticsHttpClient> transport,
                       Services services)
{
    // Reads maxQueueSize before config is moved into the collector below. The clock and both
    // stores must not be null, and the clock must outlive the collector, which keeps a reference
    // to it.
    auto queue =
        std::make_shared<PersistedQueue>(services.queuePath, *services.clock, config.maxQueueSize);
    auto collector = std::make_shared<TrackingCollector>(std::move(config), std::move(transport),
                                                         queue, services.device, *services.clock);
    auto client = std::make_shared<UmamiAnalytics>(collector, queue);
    DeviceIdService deviceIds(*services.secureStore, *services.preferences);
    // The outcome of the report is ignored: the client is returned whether it was delivered or
    // not.
    if (co_await deviceIds.isFirstLaunch()) {
        (void)co_await collector->trackEvent(QStringLiteral("first_open"), {},
                                             QStringLiteral("/app/launch"));
    }
    co_return client;
}

UmamiAnalytics::UmamiAnalytics(std::shared_ptr<TrackingCollector> collector,
                               std::shared_ptr<PersistedQueue> queue)
    : m_collector(std::move(collector)), m_queue(std::move(queue))
{}

QCoro::Task<bool> UmamiAnalytics::trackEvent(QString name, QVariantMap data)
{
    if (m_disposed) {
        co_return false;
    }
    // The local copy keeps the collector alive during the wait even if this client is destroyed
    // meanwhile; no member is used after the co_await.
    const auto collector = m_collector;
    co_return co_await collector->trackEvent(std::move(name), std::move(data));
}

QCoro::Task<bool> UmamiAnalytics::trackPageView(QString url, QString title)
{
    if (m_disposed) {
        co_return false;
    }
    const auto collector = m_collector;
    co_return co_await collector->trackPageView(std::move(url), std::move(title));
}

QCoro::Task<void> UmamiAnalytics::flush()
{
    if (m_disposed) {
        co_return;
    }
    const auto collector = m_collector;
    co_await collector->flush();
}

QCoro::Task<void> UmamiAnalytics::dispose()
{
    if (m_disposed) {
        co_return;
    }
    // Set before the suspension, so calls arriving during the last flush are already turned away.
    m_disposed = true;
    const auto collector = m_collector;
    co_await collector->dispose();
}

} // namespace mirt::analytics
