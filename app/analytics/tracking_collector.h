#pragma once

#include "analytics/device_info_data.h"
#include "analytics/umami_config.h"

#include <QVariantMap>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class Clock;
}

namespace mirt::analytics {

class AnalyticsHttpClient;
class PersistedQueue;

// Turns events and page views into request bodies, posts them, keeps what was not delivered
// in the offline queue and sends the queue again after a delivery, on flush and on dispose.
//
// One flush at a time. A flush posts the oldest row alone first: when the collector does not
// take it, the rest stay untouched (no burst of hundreds of requests into a dead network) and
// requested flushes back off (kFirstRetryDelay, doubling up to kMaxRetryDelay) until a
// delivery shows the collector is back; otherwise the other rows are posted concurrently.
class TrackingCollector final : public std::enable_shared_from_this<TrackingCollector> {
public:
    static constexpr std::chrono::milliseconds kFirstRetryDelay = std::chrono::seconds(30);
    static constexpr std::chrono::milliseconds kMaxRetryDelay = std::chrono::minutes(30);

    // Why a flush runs: asked for (window deactivation), after a delivery, or at dispose. Only
    // an asked-for flush waits out the back-off.
    enum class FlushReason { requested, afterDelivery, dispose };

    TrackingCollector(UmamiConfig config, std::shared_ptr<AnalyticsHttpClient> transport,
                      std::shared_ptr<PersistedQueue> queue, DeviceInfoData device,
                      const platform::Clock& clock);

    // {"type":"event","payload":{website, url, hostname, language, screen, title, name, data,
    // id}} with absent members left out.
    [[nodiscard]] nlohmann::ordered_json eventEnvelope(const QString& name, const QString& url,
                                                       const QVariantMap& data) const;
    [[nodiscard]] nlohmann::ordered_json pageViewEnvelope(const QString& url,
                                                          const QString& title) const;

    // True when the collector accepted it now; false when it was queued (or lost).
    [[nodiscard]] QCoro::Task<bool> trackEvent(QString name, QVariantMap data = {},
                                               QString url = {});
    [[nodiscard]] QCoro::Task<bool> trackPageView(QString url, QString title);
    // Returns at once while another flush runs, and for a requested flush during the
    // back-off.
    [[nodiscard]] QCoro::Task<void> flush(FlushReason reason = FlushReason::requested);
    // Once: a last flush (its failure logged), then the queue is closed.
    [[nodiscard]] QCoro::Task<void> dispose();

    [[nodiscard]] bool isFlushing() const noexcept { return m_flushing; }
    // Milliseconds since the epoch before which a requested flush does nothing; 0 for none.
    [[nodiscard]] qint64 retryAt() const noexcept { return m_retryAt; }
    [[nodiscard]] const UmamiConfig& config() const noexcept { return m_config; }

private:
    [[nodiscard]] nlohmann::ordered_json basePayload(const QString& url) const;
    [[nodiscard]] QCoro::Task<bool> send(nlohmann::ordered_json envelope);
    [[nodiscard]] QCoro::Task<void> flushBody();

    UmamiConfig m_config;
    std::shared_ptr<AnalyticsHttpClient> m_transport;
    std::shared_ptr<PersistedQueue> m_queue;
    DeviceInfoData m_device;
    const platform::Clock& m_clock;
    bool m_flushing = false;
    std::chrono::milliseconds m_retryDelay{0};
    qint64 m_retryAt = 0;
    bool m_disposeStarted = false;
    bool m_disposed = false;
    bool m_closeWhenIdle = false;
};

} // namespace mirt::analytics
