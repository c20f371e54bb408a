/*
 * Turns tracking calls into Report values and passes them through submit(), which drops, queues or
 * delivers them according to the state. start() waits for consent, builds the transport and
 * client, and moves the state from waiting to draining; drain() empties the queue one report at a
 * time and then sets running, after which reports go straight to deliver(). goSilent() is the
 * common way to the final state. The coroutines may resume after the service is destroyed, so they
 * hold a weak reference to m_lifetime and test it before touching members again.
 */
#include "analytics/reporting_analytics_service.h"

#include "analytics/analytics_consent.h"
#include "analytics/analytics_http_client.h"
#include "analytics/analytics_throttle.h"
#include "analytics/analytics_user_id_store.h"
#include "analytics/pending_init_library_failure.h"
#include "analytics/persisted_queue.h"
#include "analytics/umami_analytics.h"
#include "platform/logging.h"

#include <QDir>
#include <QStringList>

MIRT_LOGGING_CATEGORY(lcAnalytics, "mirt.analytics")

namespace mirt::analytics {

ReportingAnalyticsService::ReportingAnalyticsService(AnalyticsEnvironment environment)
    : m_environment(std::move(environment))
{
    // Nothing waits for a collector that does not exist.
    if (!m_environment.collectorConfigured()) {
        m_state = State::silent;
        return;
    }
    // Reports of code without a container wait with the others.
    AnalyticsService::setInstance(this);
}

ReportingAnalyticsService::~ReportingAnalyticsService()
{
    // Clears the global instance only if it is still this one, so a service installed since then
    // stays in place.
    if (&AnalyticsService::instance() == this) {
        AnalyticsService::setInstance(nullptr);
    }
}

QString ReportingAnalyticsService::formatData(const QVariantMap& data)
{
    if (data.isEmpty()) {
        return {};
    }
    QStringList entries;
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        entries.append(it.key() + QLatin1Char('=') + it.value().toString());
    }
    return QStringLiteral(" data={") + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString ReportingAnalyticsService::label(const Report& report)
{
    switch (report.kind) {
    case Report::Kind::event:
        return report.name == QLatin1String("app_launch")
                   ? report.name
                   : QStringLiteral("event name=") + report.name;
    case Report::Kind::pageView:
        return QStringLiteral("pageview url=") + report.url;
    case Report::Kind::throttled:
        return QStringLiteral("throttled name=") + report.name;
    }
    return {};
}

void ReportingAnalyticsService::trackEvent(const QString& name, const QVariantMap& data)
{
    // A property may carry a path (a failing file, a folder): only its file name leaves.
    submit(Report{Report::Kind::event, name, stripPaths(data), {}, {}});
}

void ReportingAnalyticsService::trackFailure(const QString& event, const QVariantMap& data,
                                             const std::exception_ptr& error,
                                             const QString& message)
{
    QVariantMap merged = data;
    // Replaces an "error_kind" the caller may have put in the data; without an error the caller's
    // value stays.
    if (error) {
        merged.insert(QStringLiteral("error_kind"), errorKind(error));
    }
    // Tests for null, not for empty: an empty but non-null message is still added.
    if (!message.isNull()) {
        merged.insert(QStringLiteral("message"), sanitizeErrorMessage(message));
    }
    qCDebug(lcAnalytics).noquote()
        << QStringLiteral("failure name=%1 error_kind=%2 message=%3%4")
               .arg(event, merged.value(QStringLiteral("error_kind")).toString(),
                    merged.value(QStringLiteral("message")).toString(), formatData(data));
    // Goes through trackEvent() so that the merged data has its paths stripped too.
    trackEvent(event, merged);
}

void ReportingAnalyticsService::trackPageView(const QString& path, const QString& title)
{
    submit(Report{Report::Kind::pageView, {}, {}, path, title});
}

void ReportingAnalyticsService::trackFailureThrottled(const QVariantMap& data,
                                                      const QString& message)
{
    QVariantMap merged = data;
    if (!message.isNull()) {
        merged.insert(QStringLiteral("message"), sanitizeErrorMessage(message));
    }
    // These reports all carry the same event name, so they share one throttle interval whatever
    // their data says.
    submit(Report{Report::Kind::throttled, QString::fromLatin1(kHighlightFailureEvent),
                  stripPaths(merged), {}, {}});
}

void ReportingAnalyticsService::trackAppLaunch()
{
    submit(Report{Report::Kind::event,
                  QStringLiteral("app_launch"),
                  {{QStringLiteral("platform"), QStringLiteral("linux")},
                   {QStringLiteral("app_version"), m_environment.appVersion}},
                  {},
                  {}});
}

void ReportingAnalyticsService::submit(Report report)
{
    switch (m_state) {
    case State::silent:
        qCDebug(lcAnalytics).noquote()
            << QStringLiteral("SKIP %1%2 (noop)").arg(label(report), formatData(report.data));
        return;
    case State::waiting:
    case State::draining:
        // While draining, new reports join the end of the queue, so they cannot overtake older
        // ones. At the limit the newest are kept: with 200 waiting, the 201st is added and the
        // first is dropped.
        m_waiting.push_back(std::move(report));
        while (int(m_waiting.size()) > kMaxWaitingReports) {
            m_waiting.pop_front();
        }
        return;
    // A QCoro task starts at once and runs on when its handle is dropped. The report is passed by
    // value, so the coroutine owns it.
    case State::running:
        (void)deliver(std::move(report));
        return;
    }
}

QCoro::Task<bool> ReportingAnalyticsService::deliver(Report report)
{
    // The weak pointer tells after a co_await whether the service still exists. The local copy of
    // the client keeps it alive even if dispose() clears m_client during the sending.
    const std::weak_ptr<int> alive = m_lifetime;
    const std::shared_ptr<UmamiAnalytics> client = m_client;
    if (!client) {
        co_return false;
    }
    const QString context = label(report);
    bool sent = false;
    try {
        qCDebug(lcAnalytics).noquote()
            << QStringLiteral("SEND %1%2").arg(context, formatData(report.data));
        switch (report.kind) {
        case Report::Kind::event:
            sent = co_await client->trackEvent(report.name, report.data);
            break;
        case Report::Kind::pageView:
            sent = co_await client->trackPageView(report.url, report.title);
            break;
        case Report::Kind::throttled: {
            // One report of a burst is in flight at a time; the others are not needed.
            if (m_throttledInFlight.contains(report.name) || !m_throttle->maySend(report.name)) {
                co_return false;
            }
            // Marked before the co_await, because further reports of the same name can arrive
            // while this one is suspended.
            m_throttledInFlight.insert(report.name);
            try {
                sent = co_await client->trackEvent(report.name, report.data);
            } catch (...) {
                // The mark is removed after a failure too; otherwise this service would refuse the
                // name from then on. The rethrown error is logged by the outer catch.
                if (!alive.expired()) {
                    m_throttledInFlight.remove(report.name);
                }
                throw;
            }
            // The service was destroyed during the sending, so neither the in-flight set nor the
            // throttle may be touched.
            if (alive.expired()) {
                co_return sent;
            }
            m_throttledInFlight.remove(report.name);
            // Only a delivered report counts: one left in the queue lets the next one through.
            if (sent) {
                m_throttle->markSent(report.name);
            }
            break;
        }
        }
        qCDebug(lcAnalytics).noquote()
            << QStringLiteral("RESULT %1 sent=%2").arg(context, sent ? "true" : "false");
    } catch (...) {
        // Errors of the client and of the throttle's preferences end here, since submit() drops
        // the task and nobody would see them. If only markSent() threw, the answer is still true.
        qCWarning(lcAnalytics).noquote()
            << QStringLiteral("ERROR context=%1 error=%2")
                   .arg(context, platform::Logging::describe(std::current_exception()));
    }
    co_return sent;
}

QCoro::Task<bool> ReportingAnalyticsService::start()
{
    // Only the first call starts anything. Later calls answer at once from the current state, so
    // they get false while the first still waits for consent.
    if (m_startRequested) {
        co_return m_state == State::running || m_state == State::draining;
    }
    m_startRequested = true;
    if (m_state == State::silent) {
        co_return false;
    }
    const std::weak_ptr<int> alive = m_lifetime;
    bool granted = false;
    // Without a consent object granted stays false, which counts as a refusal.
    if (m_environment.consent != nullptr) {
        granted = co_await m_environment.consent->waitForDecision();
    }
    // Has to come before the state check, which reads a member of a service that may be gone.
    if (alive.expired()) {
        co_return false;
    }
    if (m_state == State::silent) {
        co_return false; // disposed while waiting
    }
    if (!granted) {
        goSilent(QStringLiteral("no consent"));
        co_return false;
    }

    // Declared outside the try so that the catch can dispose a transport whose client could not be
    // created.
    std::shared_ptr<AnalyticsHttpClient> transport;
    std::shared_ptr<UmamiAnalytics> client;
    try {
        const QString userId = AnalyticsUserIdStore::loadOrCreate(*m_environment.preferences);
        qCDebug(lcAnalytics).noquote() << "bootstrap userId loaded len=" << userId.size();
        UmamiConfig config;
        config.websiteId = m_environment.websiteId.trimmed();
        config.endpoint = m_environment.endpoint.trimmed();
        config.hostName = m_environment.hostName;
        config.userId = userId;
        transport =
            std::make_shared<AnalyticsHttpClient>(m_environment.makeHttpClient(), config.timeout);
        UmamiAnalytics::Services services;
        services.queuePath = QDir(m_environment.queueDirectory)
                                 .filePath(QString::fromLatin1(PersistedQueue::kFileName));
        services.clock = m_environment.clock;
        services.secureStore = m_environment.secureStore;
        services.preferences = m_environment.preferences;
        services.device = m_environment.deviceInfo ? m_environment.deviceInfo() : DeviceInfoData{};
        client = co_await UmamiAnalytics::create(config, transport, std::move(services));
    } catch (...) {
        if (transport) {
            transport->dispose();
        }
        if (!alive.expired()) {
            qCWarning(lcAnalytics).noquote()
                << QStringLiteral("bootstrap FAILED → noop error=") +
                       platform::Logging::describe(std::current_exception());
            goSilent(QStringLiteral("start failed"));
        }
        co_return false;
    }
    // The service may have been destroyed or disposed while the client was being created. Nobody
    // else would release the new client and transport then, so it happens here. The lifetime is
    // tested first, so m_state is not read from a destroyed object.
    if (alive.expired() || m_state == State::silent) {
        (void)client->dispose();
        transport->dispose();
        co_return false;
    }

    m_client = client;
    m_transport = transport;
    m_throttle =
        std::make_unique<AnalyticsThrottle>(*m_environment.preferences, *m_environment.clock);
    // Set before the launch reports are made: submit() then queues them, and drain() sends them in
    // order.
    m_state = State::draining;
    AnalyticsService::setInstance(this);

    // The launch reports come before what waited since the process began.
    std::deque<Report> earlier;
    // Swapped out so that the launch reports land in an empty queue. With A and B waiting, the
    // order becomes init_library_fail (if one is pending), app_launch, A, B.
    earlier.swap(m_waiting);
    PendingInitLibraryFailure::report(*this);
    trackAppLaunch();
    for (Report& report : earlier) {
        m_waiting.push_back(std::move(report));
    }
    co_await drain();
    co_return !alive.expired() && m_state == State::running;
}

QCoro::Task<void> ReportingAnalyticsService::drain()
{
    const std::weak_ptr<int> alive = m_lifetime;
    // One at a time, so that they reach the collector in the order they were made.
    while (!m_waiting.empty()) {
        Report report = std::move(m_waiting.front());
        m_waiting.pop_front();
        (void)co_await deliver(std::move(report));
        // While the delivery was suspended the service may have been destroyed or gone silent;
        // going on would touch freed members or overwrite the silent state.
        if (alive.expired() || m_state != State::draining) {
            co_return;
        }
    }
    // Nothing suspends between finding the queue empty and this line, so no report can be left
    // behind in it.
    m_state = State::running;
}

void ReportingAnalyticsService::flush()
{
    // In these two states m_client is set, which flushClient() relies on when it calls the client
    // without a check.
    if (m_state != State::running && m_state != State::draining) {
        return;
    }
    (void)flushClient();
}

QCoro::Task<void> ReportingAnalyticsService::flushClient()
{
    const std::shared_ptr<UmamiAnalytics> client = m_client;
    try {
        co_await client->flush();
    } catch (...) {
        qCWarning(lcAnalytics).noquote()
            << QStringLiteral("ERROR context=flush error=%1")
                   .arg(platform::Logging::describe(std::current_exception()));
    }
}

void ReportingAnalyticsService::dispose()
{
    // Both are taken out of the members first, so a second dispose() finds nothing to release. If
    // start() is still creating a client, it sees the silent state afterwards and releases that
    // client itself.
    const std::shared_ptr<UmamiAnalytics> client = std::exchange(m_client, nullptr);
    const std::shared_ptr<AnalyticsHttpClient> transport = std::exchange(m_transport, nullptr);
    goSilent(QStringLiteral("disposed"));
    if (!client) {
        if (transport) {
            transport->dispose();
        }
        return;
    }
    // The client's last flush runs on; the transport is released once it is done.
    (void)[](std::shared_ptr<UmamiAnalytics> disposing,
             std::shared_ptr<AnalyticsHttpClient> released)
        ->QCoro::Task<void>
    {
        // The lambda captures nothing: its parameters live in the coroutine frame, while captures
        // would be gone with the temporary lambda after the first suspension. It uses no member
        // either, so it can finish after the service is destroyed.
        try {
            co_await disposing->dispose();
        } catch (...) {
            qCWarning(lcAnalytics).noquote()
                << QStringLiteral("ERROR context=dispose error=%1")
                       .arg(platform::Logging::describe(std::current_exception()));
        }
        if (released) {
            released->dispose();
        }
    }
    (client, transport);
}

void ReportingAnalyticsService::goSilent(const QString& reason)
{
    if (m_state != State::silent) {
        qCDebug(lcAnalytics).noquote() << "analytics silent:" << reason;
    }
    // No code leads out of this state again; start() checks for it after each of its waits.
    m_state = State::silent;
    m_waiting.clear();
    if (&AnalyticsService::instance() == this) {
        AnalyticsService::setInstance(nullptr);
    }
}

} // namespace mirt::analytics
