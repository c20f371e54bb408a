/*
 * Builds JSON bodies for events and page views, posts them and falls back to a stored queue.
 * trackEvent and trackPageView pass an envelope to send, which stores it when the post reports
 * failure and starts a flush when it succeeds and rows are waiting. flush guards flushBody with
 * m_flushing; flushBody reads the queue, posts the rows and removes the delivered ones.
 * m_retryDelay and m_retryAt carry the back-off from one flush to the next. dispose runs a last
 * flush before the queue is closed.
 */
#include "analytics/tracking_collector.h"

#include "analytics/analytics_http_client.h"
#include "analytics/persisted_queue.h"
#include "analytics/umami_logger.h"
#include "platform/clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <vector>

namespace mirt::analytics {

namespace {

// Rethrowing recovers the type behind the pointer, which must not be null. An exception not
// derived from std::exception has no what() and gets the fixed text.
QString failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The value is wrapped under the key "v" because a QJsonDocument holds an object or an array at
// its top, and is taken out again after parsing: 3 becomes {"v":3} and comes back as 3.
nlohmann::ordered_json jsonOfVariant(const QVariant& value)
{
    // Through Qt's JSON model, which knows every variant a data map can hold.
    const QJsonDocument document(
        QJsonObject{{QStringLiteral("v"), QJsonValue::fromVariant(value)}});
    return nlohmann::ordered_json::parse(
        document.toJson(QJsonDocument::Compact).toStdString())["v"];
}

} // namespace

TrackingCollector::TrackingCollector(UmamiConfig config,
                                     std::shared_ptr<AnalyticsHttpClient> transport,
                                     std::shared_ptr<PersistedQueue> queue, DeviceInfoData device,
                                     const platform::Clock& clock)
    : m_config(std::move(config)), m_transport(std::move(transport)), m_queue(std::move(queue)),
      m_device(std::move(device)), m_clock(clock)
{}

nlohmann::ordered_json TrackingCollector::basePayload(const QString& url) const
{
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["website"] = m_config.websiteId.toStdString();
    payload["url"] = url.toStdString();
    payload["hostname"] = m_config.hostName.toStdString();
    payload["language"] = m_device.language.toStdString();
    payload["screen"] = m_device.screen.toStdString();
    return payload;
}

nlohmann::ordered_json TrackingCollector::eventEnvelope(const QString& name, const QString& url,
                                                        const QVariantMap& data) const
{
    nlohmann::ordered_json payload = basePayload(url.isEmpty() ? m_config.eventUrl : url);
    payload["name"] = name.toStdString();
    // Without data the member is left out rather than sent as {}. QVariantMap iterates in key
    // order, so the members come out sorted by key.
    if (!data.isEmpty()) {
        nlohmann::ordered_json members = nlohmann::ordered_json::object();
        for (auto it = data.cbegin(); it != data.cend(); ++it) {
            members[it.key().toStdString()] = jsonOfVariant(it.value());
        }
        payload["data"] = std::move(members);
    }
    payload["id"] = m_config.userId.toStdString();
    // Both elements are pairs that start with a string, so the braces build an object, not an
    // array.
    return nlohmann::ordered_json{{"type", "event"}, {"payload", std::move(payload)}};
}

nlohmann::ordered_json TrackingCollector::pageViewEnvelope(const QString& url,
                                                           const QString& title) const
{
    nlohmann::ordered_json payload = basePayload(url);
    if (!title.isEmpty()) {
        payload["title"] = title.toStdString();
    }
    payload["id"] = m_config.userId.toStdString();
    return nlohmann::ordered_json{{"type", "event"}, {"payload", std::move(payload)}};
}

QCoro::Task<bool> TrackingCollector::trackEvent(QString name, QVariantMap data, QString url)
{
    co_return co_await send(eventEnvelope(name, url, data));
}

QCoro::Task<bool> TrackingCollector::trackPageView(QString url, QString title)
{
    co_return co_await send(pageViewEnvelope(url, title));
}

QCoro::Task<bool> TrackingCollector::send(nlohmann::ordered_json envelope)
{
    // Keeps the collector alive across the suspensions below even if its other owners let go; this
    // needs a collector owned by a shared_ptr.
    const auto self = shared_from_this();
    const bool delivered = co_await m_transport->send(QUrl(m_config.sendUrl()), envelope);
    if (!delivered) {
        // Once m_disposed is set the queue is closed or about to be, so the event is dropped
        // instead of stored.
        if (m_disposed) {
            co_return false;
        }
        try {
            m_queue->insert(QString::fromStdString(envelope.dump()));
        } catch (...) {
            UmamiLogger::warning(QStringLiteral("Failed to enqueue event: ") +
                                 failureText(std::current_exception()));
        }
        co_return false;
    }
    // The collector is reachable again: what waits offline goes now.
    bool waiting = false;
    // A running flush would make another one return at once, and a disposed collector must leave
    // its queue alone.
    if (!m_flushing && !m_disposed) {
        try {
            waiting = m_queue->length() > 0;
        } catch (...) {
            UmamiLogger::warning(QStringLiteral("Failed to read the queue: ") +
                                 failureText(std::current_exception()));
        }
    }
    if (waiting) {
        // The event itself was delivered, whatever becomes of the queue.
        try {
            co_await flush(FlushReason::afterDelivery);
        } catch (...) {
            UmamiLogger::warning(QStringLiteral("Flush after delivery failed: ") +
                                 failureText(std::current_exception()));
        }
    }
    co_return true;
}

QCoro::Task<void> TrackingCollector::flush(FlushReason reason)
{
    if (m_flushing) {
        co_return;
    }
    if (reason == FlushReason::requested && m_clock.currentMSecsSinceEpoch() < m_retryAt) {
        co_return;
    }
    const auto self = shared_from_this();
    // Nothing suspends between the test of m_flushing above and this line, so no other coroutine
    // on this thread can start a second flush in between.
    m_flushing = true;
    // The failure is held back until the flag is reset and a pending close is done; thrown
    // directly, it would leave m_flushing set and block later flushes.
    std::exception_ptr failure;
    try {
        co_await flushBody();
    } catch (...) {
        failure = std::current_exception();
    }
    m_flushing = false;
    if (m_closeWhenIdle) {
        m_queue->close();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> TrackingCollector::flushBody()
{
    m_queue->deleteExpired(m_config.maxAge);
    const QList<QueuedEvent> rows = m_queue->getAll();
    struct Sendable {
        // Points into rows, which stays unchanged until flushBody ends; posts below uses the same
        // pointers.
        const QueuedEvent* row;
        nlohmann::ordered_json envelope;
    };
    std::vector<Sendable> sendable;
    sendable.reserve(size_t(rows.size()));
    for (const QueuedEvent& row : rows) {
        std::optional<nlohmann::ordered_json> envelope = row.decoded();
        if (envelope) {
            sendable.push_back({&row, std::move(*envelope)});
        } else if (row.id) {
            // A row that cannot be decoded would otherwise stay in the queue unsent, so it is
            // deleted; without an id there is nothing to delete it by.
            m_queue->remove(*row.id);
        } else {
            UmamiLogger::warning(QStringLiteral("Skipping queued event with undecodable payload"));
        }
    }
    if (sendable.empty()) {
        co_return;
    }

    const QUrl url(m_config.sendUrl());
    std::vector<qint64> delivered;
    auto settle = [&delivered](const QueuedEvent& row, bool ok) {
        if (!ok) {
            return;
        }
        if (row.id) {
            delivered.push_back(*row.id);
        } else {
            UmamiLogger::warning(QStringLiteral("Skipping delete of flushed event with null id"));
        }
    };

    // The oldest row goes alone: it tells whether the collector can be reached at all.
    const bool reachable = co_await m_transport->send(url, sendable.front().envelope);
    if (!reachable) {
        // The delay goes 30 s, 60 s, 120 s and on to 960 s; the next doubling gives 1920 s, which
        // is cut to 1800 s. A delivery resets it to 0, so the next failure starts from 30 s again.
        m_retryDelay = m_retryDelay.count() == 0 ? kFirstRetryDelay
                                                 : std::min(m_retryDelay * 2, kMaxRetryDelay);
        m_retryAt = m_clock.currentMSecsSinceEpoch() + m_retryDelay.count();
        co_return;
    }
    m_retryDelay = std::chrono::milliseconds(0);
    m_retryAt = 0;
    settle(*sendable.front().row, true);

    // The rest all at once: started here, awaited below.
    std::vector<std::pair<const QueuedEvent*, QCoro::Task<bool>>> posts;
    posts.reserve(sendable.size());
    for (size_t i = 1; i < sendable.size(); ++i) {
        posts.emplace_back(sendable[i].row, m_transport->send(url, sendable[i].envelope));
    }
    for (auto& [row, post] : posts) {
        bool ok = false;
        // Caught per post, so one failing request neither stops the awaiting of the rest nor keeps
        // delivered rows from being removed.
        try {
            ok = co_await std::move(post);
        } catch (...) {
            UmamiLogger::warning(
                QStringLiteral("Failed to flush event %1: %2")
                    .arg(row->id ? QString::number(*row->id) : QStringLiteral("null"),
                         failureText(std::current_exception())));
        }
        settle(*row, ok);
    }
    // Removal waits until the posts have all been settled; a row whose post failed is not in the
    // list and stays for a later flush.
    for (const qint64 id : delivered) {
        m_queue->remove(id);
    }
}

QCoro::Task<void> TrackingCollector::dispose()
{
    if (m_disposeStarted) {
        co_return;
    }
    // Set before the first suspension so that a second call returns at once. m_disposed follows
    // after the flush, so an event that fails during it can still be queued.
    m_disposeStarted = true;
    const auto self = shared_from_this();
    try {
        co_await flush(FlushReason::dispose);
    } catch (...) {
        UmamiLogger::warning(QStringLiteral("Flush on dispose failed: ") +
                             failureText(std::current_exception()));
    }
    m_disposed = true;
    // A flush that was already running closes the queue when it is done.
    if (m_flushing) {
        m_closeWhenIdle = true;
    } else {
        m_queue->close();
    }
}

} // namespace mirt::analytics
