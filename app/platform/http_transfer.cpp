/*
 * Drives one network reply from request to result as a small state machine fed by Qt signals and
 * three timers. start() checks the address, sends the request and connects the handlers;
 * redirects, headers and body chunks then each update the counters and restart the step limit. An
 * exchange that was sent ends in complete(), either directly from onReplyFinished() or through
 * fail(), which first records the error and aborts the reply. m_finished marks the end, and the
 * handlers test it so that late events change nothing.
 */
#include "platform/http_transfer.h"

#include "platform/http_address_policy.h"
#include "platform/logging.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>

namespace mirt::platform {

MIRT_LOGGING_CATEGORY(lcHttp, "mirt.platform.http")

namespace {

// The token is polled, so a cancel during a silent connection is noticed after about this long,
// provided the event loop runs.
constexpr int kCancelPollMs = 50;

bool isAnsweredStatusError(QNetworkReply::NetworkError error)
{
    // Qt reports 4xx and 5xx statuses as content and server errors; they are answers here.
    const int code = static_cast<int>(error);
    // These are Qt's own error numbers, not HTTP statuses: a 404 arrives as ContentNotFoundError
    // (203) and a 503 as ServiceUnavailableError (403). Connection, proxy and protocol errors lie
    // outside both ranges.
    return (code >= 201 && code < 300) || (code >= 401 && code < 500);
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

bool isTlsError(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::SslHandshakeFailedError;
}

} // namespace

// The manager, the TLS configuration and the sink are kept by reference or pointer and are not
// owned: the configuration must live until start() has read it, the manager and the sink as long
// as the exchange runs. The sink must already be open for writing.
HttpTransfer::HttpTransfer(QNetworkAccessManager& manager, HttpRequest request,
                           const QSslConfiguration* sslConfiguration, QIODevice* sink,
                           HttpProgress progress, CancelToken cancel)
    : m_manager(manager), m_request(std::move(request)), m_sslConfiguration(sslConfiguration),
      m_sink(sink), m_progress(std::move(progress)), m_cancel(std::move(cancel))
{
    m_limitTimer.setSingleShot(true);
    connect(&m_limitTimer, &QTimer::timeout, this, &HttpTransfer::onTimeout);
    m_deadlineTimer.setSingleShot(true);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &HttpTransfer::onDeadline);
    m_cancelPoll.setInterval(kCancelPollMs);
    connect(&m_cancelPoll, &QTimer::timeout, this, &HttpTransfer::checkCancel);
}

HttpTransfer::~HttpTransfer()
{
    if (m_reply) {
        // abort() can emit finished() at once, so the signals are cut first; otherwise a handler
        // would run on an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void HttpTransfer::start()
{
    m_currentUrl = m_request.url;
    m_response.finalUrl = m_request.url;
    if (!HttpAddressPolicy::allowsTarget(m_request.url, m_request.allowPlainHttp)) {
        // Reported on the next turn so that a caller can always wait for finished().
        m_finished = true;
        m_response.error = HttpError::RefusedAddress;
        m_response.errorMessage =
            QStringLiteral("Refused address: %1").arg(m_request.url.toDisplayString());
        // isFinished() is already true when start() returns on this path, while the signal is
        // still to come.
        QMetaObject::invokeMethod(this, &HttpTransfer::finished, Qt::QueuedConnection);
        return;
    }
    if (m_cancel.isCancelled()) {
        m_finished = true;
        m_response.error = HttpError::Cancelled;
        m_response.errorMessage = QStringLiteral("Cancelled");
        QMetaObject::invokeMethod(this, &HttpTransfer::finished, Qt::QueuedConnection);
        return;
    }

    QNetworkRequest request(m_request.url);
    // Qt refuses https → http itself; redirected() adds the plain-http rule and the cap
    // before the next hop is started (Qt starts it on a later turn of the event loop).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // One more than the cap so that the refusal and its message are ours.
    request.setMaximumRedirectsAllowed(m_request.maxRedirects + 1);
    if (m_sslConfiguration) {
        request.setSslConfiguration(*m_sslConfiguration);
    }
    if (m_sink) {
        // The length check needs the bytes as sent.
        request.setRawHeader("Accept-Encoding", "identity");
    }
    // setRawHeader replaces an earlier value of the same name, so of a header listed twice the
    // last is sent, and a caller's own Accept-Encoding overrides the one set above.
    for (const auto& [name, value] : m_request.headers) {
        request.setRawHeader(name, value);
    }

    switch (m_request.method) {
    case HttpMethod::Get:
        m_reply = m_manager.get(request);
        break;
    case HttpMethod::Head:
        m_reply = m_manager.head(request);
        break;
    case HttpMethod::Post:
        m_reply = m_manager.post(request, m_request.body);
        break;
    }
    // Certificate errors are left unhandled on purpose: Qt then fails the handshake.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpTransfer::onMetaDataChanged);
    connect(m_reply, &QNetworkReply::redirected, this, &HttpTransfer::onRedirected);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpTransfer::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpTransfer::onReplyFinished);
    // Covers a reply deleted from elsewhere, for example together with its manager, which would
    // otherwise leave the caller waiting. m_reply already reads null by then, so fail() skips the
    // abort.
    connect(m_reply, &QObject::destroyed, this, [this] {
        if (!m_finished) {
            fail(HttpError::Cancelled, QStringLiteral("The connection was closed"));
        }
    });
    m_limitTimer.start(m_request.headerTimeout);
    // Started once and not touched by later steps, unlike m_limitTimer, which the handlers
    // restart.
    if (m_request.totalTimeout.count() > 0) {
        m_deadlineTimer.start(m_request.totalTimeout);
    }
    m_cancelPoll.start();
}

bool HttpTransfer::isRedirectStatus(int status) const
{
    // 300 and 304 are not listed, so a response with either is taken as final.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void HttpTransfer::onMetaDataChanged()
{
    if (m_finished || !m_reply) {
        return;
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A hop's headers must not set m_headersReceived or the expected length, which belong to the
    // final response. A redirect status without Location leads nowhere and is treated as final.
    if (isRedirectStatus(status) && m_reply->hasRawHeader("Location")) {
        return; // redirected() follows
    }
    m_headersReceived = true;
    bool known = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    // An unknown length stays -1, which passes the cap test below; the running count in
    // onReadyRead() then enforces the cap.
    m_expectedLength = known ? length : -1;
    // The length in a HEAD response describes a body that is not sent, so it is not held against
    // the cap.
    if (m_request.method != HttpMethod::Head && m_expectedLength > m_request.maxBodyBytes) {
        fail(HttpError::TooLarge, QStringLiteral("The response announces %1 bytes, more than %2")
                                      .arg(m_expectedLength)
                                      .arg(m_request.maxBodyBytes));
        return;
    }
    m_limitTimer.start(m_request.bodyTimeout);
}

void HttpTransfer::onRedirected(const QUrl& target)
{
    if (m_finished || !m_reply) {
        return;
    }
    ++m_redirects;
    // With a cap of 5, five redirects are followed and the sixth makes the count 6 and fails.
    if (m_redirects > m_request.maxRedirects) {
        fail(HttpError::TooManyRedirects,
             QStringLiteral("More than %1 redirects").arg(m_request.maxRedirects));
        return;
    }
    // Each hop is judged against the one before it, which is why m_currentUrl advances only after
    // every check has passed.
    if (!HttpAddressPolicy::allowsRedirect(m_currentUrl, target, m_request.allowPlainHttp)) {
        fail(HttpError::RefusedRedirect,
             QStringLiteral("Refused redirect from %1 to %2")
                 .arg(m_currentUrl.toDisplayString(), target.toDisplayString()));
        return;
    }
    // As every accepted hop keeps the origin when credentials are present, the whole chain stays
    // on the origin of the first request.
    if (carriesCredentials() && !sameOrigin(m_currentUrl, target)) {
        // Qt would send the caller's credentials on to the other site.
        fail(HttpError::RefusedRedirect,
             QStringLiteral("Refused redirect with credentials from %1 to another site %2")
                 .arg(m_currentUrl.toDisplayString(), target.toDisplayString()));
        return;
    }
    m_currentUrl = target;
    // The next hop gets a fresh header limit.
    m_limitTimer.start(m_request.headerTimeout);
}

bool HttpTransfer::carriesCredentials() const
{
    for (const auto& header : m_request.headers) {
        // Trimmed and lower-cased because header names are case-insensitive: "Cookie" and "cookie"
        // both match.
        const QByteArray name = header.first.trimmed().toLower();
        if (name == "authorization" || name == "cookie" || name == "proxy-authorization") {
            return true;
        }
    }
    return false;
}

void HttpTransfer::onReadyRead()
{
    if (m_finished || !m_reply) {
        return;
    }
    // Notices a cancel as data arrives instead of waiting for the next poll; the chunk is then
    // left unread.
    if (m_cancel.isCancelled()) {
        checkCancel();
        return;
    }
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    // A body of exactly maxBodyBytes passes. The chunk that crosses the cap is counted but neither
    // written nor kept.
    if (m_received > m_request.maxBodyBytes) {
        fail(HttpError::TooLarge,
             QStringLiteral("The response is larger than %1 bytes").arg(m_request.maxBodyBytes));
        return;
    }
    if (m_sink) {
        // A short write counts as a failure just like -1, since the rest of the chunk would be
        // missing from the file.
        if (m_sink->write(chunk) != chunk.size()) {
            fail(HttpError::File,
                 QStringLiteral("Writing the download failed: %1").arg(m_sink->errorString()));
            return;
        }
    } else {
        m_body.append(chunk);
    }
    m_limitTimer.start(m_request.bodyTimeout);
    // Called after the count is updated. onReplyFinished() also comes through here, so the last
    // call may repeat the previous numbers.
    if (m_progress) {
        m_progress(m_received, m_expectedLength);
    }
}

void HttpTransfer::onReplyFinished()
{
    if (m_finished || !m_reply) {
        return;
    }
    // Collects bytes still buffered in the reply before the length is judged. This may itself
    // fail, and fail() clears m_reply, so m_finished must be tested before the reply is used
    // again.
    onReadyRead();
    if (m_finished) {
        return;
    }
    const QVariant statusValue = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = m_reply->error();
    m_response.status = statusValue.isValid() ? statusValue.toInt() : 0;
    m_response.finalUrl = m_reply->url();
    m_response.headers = m_reply->rawHeaderPairs();

    // Qt's redirect errors are mapped first; further down they would be reported as plain network
    // errors.
    if (error == QNetworkReply::TooManyRedirectsError) {
        fail(HttpError::TooManyRedirects,
             QStringLiteral("More than %1 redirects").arg(m_request.maxRedirects));
        return;
    }
    if (error == QNetworkReply::InsecureRedirectError) {
        fail(HttpError::RefusedRedirect, m_reply->errorString());
        return;
    }
    // Qt unpacks compressed bodies, so m_received would count unpacked bytes while Content-Length
    // counts those sent. The two are compared only when no encoding was applied.
    const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
    const bool identity = encoding.isEmpty() || encoding == "identity";
    const bool checkLength = m_request.method != HttpMethod::Head && identity &&
                             m_headersReceived && m_expectedLength >= 0;
    // Must precede the general error test: a connection closed after 600 of 1000 bytes is then
    // reported as Incomplete rather than Network.
    if (error == QNetworkReply::RemoteHostClosedError && checkLength &&
        m_received < m_expectedLength) {
        fail(HttpError::Incomplete, QStringLiteral("The connection closed after %1 of %2 bytes")
                                        .arg(m_received)
                                        .arg(m_expectedLength));
        return;
    }
    // A 404 with its status set passes on as an answer; the same kind of error without a status is
    // a failure.
    if (error != QNetworkReply::NoError &&
        !(m_response.status > 0 && isAnsweredStatusError(error))) {
        fail(isTlsError(error) ? HttpError::Tls : HttpError::Network, m_reply->errorString());
        return;
    }
    if (m_response.status < 200) {
        // Seen from Qt after a dropped connection: "finished" without a final response.
        fail(HttpError::Network,
             QStringLiteral("No final response (status %1)").arg(m_response.status));
        return;
    }
    // Also catches a mismatch that Qt reported without an error, in either direction.
    if (checkLength && m_received != m_expectedLength) {
        fail(HttpError::Incomplete, QStringLiteral("The body ended after %1 of %2 bytes")
                                        .arg(m_received)
                                        .arg(m_expectedLength));
        return;
    }
    // Empty when a sink took the bytes; bodyBytes still tells how many arrived.
    m_response.body = std::move(m_body);
    m_response.bodyBytes = m_received;
    complete();
}

void HttpTransfer::onTimeout()
{
    // The flag is set by the final response only, so a stall between redirects is reported as a
    // header time-out.
    if (m_headersReceived) {
        fail(HttpError::BodyTimeout, QStringLiteral("No data for %1 ms while reading the body")
                                         .arg(m_request.bodyTimeout.count()));
    } else {
        fail(HttpError::HeaderTimeout, QStringLiteral("No response headers within %1 ms")
                                           .arg(m_request.headerTimeout.count()));
    }
}

void HttpTransfer::onDeadline()
{
    fail(HttpError::DeadlineExceeded,
         QStringLiteral("The exchange took longer than %1 ms").arg(m_request.totalTimeout.count()));
}

void HttpTransfer::checkCancel()
{
    if (!m_finished && m_cancel.isCancelled()) {
        fail(HttpError::Cancelled, QStringLiteral("Cancelled"));
    }
}

// The first failure wins and later ones are ignored. The body is dropped, but bodyBytes keeps the
// count received. A sink keeps what was already written to it; clearing that up is left to its
// owner.
void HttpTransfer::fail(HttpError error, const QString& message)
{
    if (m_finished) {
        return;
    }
    qCDebug(lcHttp) << "HTTP request failed:" << m_request.url.toDisplayString() << error
                    << message;
    m_response.error = error;
    m_response.errorMessage = message;
    m_response.body.clear();
    m_response.bodyBytes = m_received;
    m_body.clear();
    if (m_reply) {
        // The status has to be read before the reply is released; one already stored by
        // onReplyFinished() is kept.
        if (m_response.status == 0) {
            const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            m_response.status = status.isValid() ? status.toInt() : 0;
        }
        QNetworkReply* reply = m_reply;
        // Cleared and disconnected before abort(), whose finished() signal would otherwise
        // re-enter onReplyFinished().
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    complete();
}

// The common end of success and failure. The signal comes last, so a receiver finds the timers
// stopped, the reply released and the response complete.
void HttpTransfer::complete()
{
    m_finished = true;
    m_limitTimer.stop();
    m_deadlineTimer.stop();
    m_cancelPoll.stop();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    emit finished();
}

} // namespace mirt::platform
