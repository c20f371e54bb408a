#pragma once

#include "analytics/analytics_environment.h"
#include "analytics/analytics_service.h"

#include <QSet>
#include <deque>
#include <memory>
#include <optional>

namespace mirt::analytics {

class AnalyticsHttpClient;
class AnalyticsThrottle;
class UmamiAnalytics;

// The analytics service that reports: every call returns at once and never throws, and its
// delivery runs in the background through the client (collector and offline queue).
//
// Until start() has the user's consent and a working client, reports wait in memory, in
// order (at most kMaxWaitingReports, the oldest dropped first); nothing is sent and nothing
// is written for analytics. Once started they go in the order they were made, after
// "first_open" (first launch only), "init_library_fail" (when the core failed) and
// "app_launch". Without a configured collector, after a declined consent, a failed start or
// dispose(), the service is silent for good and drops what waited. A service that may report
// is AnalyticsService::instance() from its construction until it goes silent or is destroyed.
class ReportingAnalyticsService final : public AnalyticsService {
public:
    static constexpr int kMaxWaitingReports = 200;

    enum class State { waiting, draining, running, silent };

    explicit ReportingAnalyticsService(AnalyticsEnvironment environment);
    ~ReportingAnalyticsService() override;

    void trackFailure(const QString& event, const QVariantMap& data,
                      const std::exception_ptr& error, const QString& message) override;
    void trackPageView(const QString& path, const QString& title) override;
    void trackEvent(const QString& name, const QVariantMap& data = {}) override;
    void trackFailureThrottled(const QVariantMap& data, const QString& message = {}) override;
    void trackAppLaunch() override;
    void flush() override;
    void dispose() override;
    [[nodiscard]] QCoro::Task<bool> start() override;

    [[nodiscard]] State state() const noexcept { return m_state; }
    [[nodiscard]] int waitingCount() const noexcept { return int(m_waiting.size()); }
    // The client once started (tests look at its queue).
    [[nodiscard]] UmamiAnalytics* client() const { return m_client.get(); }

    // " data={key=value, …}" in map order; empty for no data.
    [[nodiscard]] static QString formatData(const QVariantMap& data);

private:
    struct Report {
        enum class Kind { event, pageView, throttled };
        Kind kind = Kind::event;
        QString name;
        QVariantMap data;
        QString url;
        QString title;
    };

    void submit(Report report);
    [[nodiscard]] QCoro::Task<bool> deliver(Report report);
    [[nodiscard]] QCoro::Task<void> drain();
    [[nodiscard]] QCoro::Task<void> flushClient();
    void goSilent(const QString& reason);
    [[nodiscard]] static QString label(const Report& report);

    AnalyticsEnvironment m_environment;
    State m_state = State::waiting;
    bool m_startRequested = false;
    std::deque<Report> m_waiting;
    std::shared_ptr<UmamiAnalytics> m_client;
    std::shared_ptr<AnalyticsHttpClient> m_transport;
    std::unique_ptr<AnalyticsThrottle> m_throttle;
    QSet<QString> m_throttledInFlight;
    // Coroutines that outlive the service see it expire and stop.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace mirt::analytics
