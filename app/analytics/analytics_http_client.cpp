/*
 * Posts a JSON event and boils the outcome down to a bool: a transport failure, an undecodable
 * body and a status other than 200 are each logged and end as false. send() is a coroutine that
 * holds the object and the transport across its wait, so dispose() may come during a request.
 * Objects of this class must be owned by a shared_ptr, because send() calls shared_from_this().
 * What one good answer leaves in m_cacheToken shapes the requests built after it.
 */
#include "analytics/analytics_http_client.h"

#include "analytics/umami_logger.h"
#include "platform/http_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringDecoder>
#include <QSysInfo>

namespace mirt::analytics {

namespace {

// Printable ASCII only, one blank between words: safe in a header whatever the system says.
QString headerToken(const QString& text)
{
    // A line break or an umlaut turns into a blank, then simplified() folds runs of blanks and
    // trims the ends: "1.2\n beta" gives "1.2 beta".
    QString cleaned;
    for (const QChar c : text) {
        cleaned.append(c.unicode() >= 0x20 && c.unicode() <= 0x7E ? c : QLatin1Char(' '));
    }
    cleaned = cleaned.simplified();
    return cleaned.isEmpty() ? QStringLiteral("unknown") : cleaned;
}

} // namespace

AnalyticsHttpClient::AnalyticsHttpClient(std::shared_ptr<platform::HttpClient> client,
                                         std::chrono::milliseconds timeout, QString userAgent)
    : m_client(std::move(client)), m_timeout(timeout), m_userAgent(std::move(userAgent))
{}

QString AnalyticsHttpClient::defaultUserAgent()
{
    // Blanks inside the version become underscores so that the product token stays one word: "1.2
    // beta" ends up as "MirtNote/1.2_beta".
    return QStringLiteral("Mozilla/5.0 (X11; Linux %1) MirtNote/%2")
        .arg(headerToken(QSysInfo::currentCpuArchitecture()),
             headerToken(QCoreApplication::applicationVersion())
                 .replace(QLatin1Char(' '), QLatin1Char('_')));
}

// Both arguments are taken by value: the coroutine keeps its own copies while it waits, after the
// caller's may be gone.
QCoro::Task<bool> AnalyticsHttpClient::send(QUrl url, nlohmann::ordered_json payload)
{
    if (m_closed || !m_client) {
        co_return false;
    }
    // Both stay alive until the answer, whatever happens to this client meanwhile.
    const auto self = shared_from_this();
    const std::shared_ptr<platform::HttpClient> client = m_client;

    platform::HttpRequest request;
    request.method = platform::HttpMethod::Post;
    request.url = url;
    request.headerTimeout = m_timeout;
    request.bodyTimeout = m_timeout;
    request.maxBodyBytes = kMaxResponseBytes;
    // A collector that moves answers something other than 200; the event waits in the queue.
    request.maxRedirects = 0;
    request.withHeader("content-type", "application/json")
        .withHeader("accept", "application/json")
        .withHeader("user-agent", m_userAgent.toUtf8());
    // The token is read when the request is built, so of two overlapping sends the second may
    // still go out without the token the first one brings.
    if (!m_cacheToken.isEmpty()) {
        request.withHeader("x-umami-cache", m_cacheToken);
    }
    // dump() throws on strings that are not valid UTF-8, so the payload must hold UTF-8 text
    // already.
    request.body = QByteArray::fromStdString(payload.dump());

    const QString address = url.toString();
    QElapsedTimer timer;
    timer.start();
    const platform::HttpResponse response = co_await client->send(std::move(request));
    const qint64 elapsed = timer.elapsed();

    if (!response.ok()) {
        const QString what = response.errorMessage.isEmpty()
                                 ? QString::fromLatin1(platform::httpErrorName(response.error))
                                 : response.errorMessage;
        // The kind of failure decides only the log level: these three are warnings, the others
        // errors, and the answer is false either way.
        if (response.error == platform::HttpError::Network ||
            response.error == platform::HttpError::Tls ||
            response.error == platform::HttpError::RefusedAddress) {
            UmamiLogger::warning(QStringLiteral("Network error on %1 after %2ms: %3")
                                     .arg(address)
                                     .arg(elapsed)
                                     .arg(what));
        } else {
            UmamiLogger::error(QStringLiteral("Request error on %1 after %2ms: %3")
                                   .arg(address)
                                   .arg(elapsed)
                                   .arg(what));
        }
        co_return false;
    }

    // Decoding comes before the status check, so a broken body is logged as an encoding error even
    // when the status is not 200, and a 200 answer with such a body counts as not delivered.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString body = decoder.decode(response.body);
    if (decoder.hasError()) {
        UmamiLogger::error(QStringLiteral("Request error on %1 after %2ms: the answer is not UTF-8")
                               .arg(address)
                               .arg(elapsed));
        co_return false;
    }
    if (response.status != 200) {
        // A body of 250 characters is logged as its first 200 and an ellipsis; one of exactly 200
        // is logged whole.
        const QString shown = body.size() > kLoggedBodyLimit
                                  ? body.left(kLoggedBodyLimit) + QStringLiteral("…")
                                  : body;
        UmamiLogger::warning(
            QStringLiteral("POST %1 -> %2: %3").arg(address).arg(response.status).arg(shown));
        co_return false;
    }
    // An answer without this header leaves the earlier token in use.
    if (const QByteArray token = response.header("x-umami-cache"); !token.isEmpty()) {
        m_cacheToken = token;
    }
    co_return true;
}

void AnalyticsHttpClient::dispose()
{
    if (m_closed) {
        return;
    }
    m_closed = true;
    // A request in flight keeps its own reference and ends within its time limits.
    m_client.reset();
}

} // namespace mirt::analytics
