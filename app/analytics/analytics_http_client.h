#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class HttpClient;
}

namespace mirt::analytics {

// Posts one event body to the collector. Only a 200 answer counts as delivered; the cache
// token a 200 answer carries ("x-umami-cache") rides on every later request of this process.
// Never throws for a transport failure: it is logged and answered as not delivered.
class AnalyticsHttpClient final : public std::enable_shared_from_this<AnalyticsHttpClient> {
public:
    static constexpr int kLoggedBodyLimit = 200;
    static constexpr qint64 kMaxResponseBytes = 64 * 1024;

    explicit AnalyticsHttpClient(std::shared_ptr<platform::HttpClient> client,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(5),
                                 QString userAgent = defaultUserAgent());

    // "Mozilla/5.0 (X11; Linux <arch>) MirtNote/<version>".
    [[nodiscard]] static QString defaultUserAgent();

    [[nodiscard]] QCoro::Task<bool> send(QUrl url, nlohmann::ordered_json payload);
    // Later sends answer false without a request.
    void dispose();

    [[nodiscard]] bool isClosed() const noexcept { return m_closed; }
    [[nodiscard]] const QByteArray& cacheToken() const noexcept { return m_cacheToken; }
    [[nodiscard]] const QString& userAgent() const noexcept { return m_userAgent; }

private:
    std::shared_ptr<platform::HttpClient> m_client;
    std::chrono::milliseconds m_timeout;
    QString m_userAgent;
    QByteArray m_cacheToken;
    bool m_closed = false;
};

} // namespace mirt::analytics
