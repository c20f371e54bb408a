#pragma once

#include <QByteArray>
#include <QDebug>
#include <QList>
#include <QString>
#include <QUrl>
#include <utility>

namespace mirt::platform {

// Why an exchange produced no answer. A response with any status (404, 503 …) is an answer.
enum class HttpError {
    None,
    RefusedAddress,  // not https, or plain http the request does not allow
    RefusedRedirect, // a redirect to a less safe or refused address
    TooManyRedirects,
    HeaderTimeout,
    BodyTimeout,
    DeadlineExceeded, // the whole exchange took longer than the request's total limit
    TooLarge,
    Incomplete, // the body ended short of its Content-Length
    Tls,        // certificate or handshake failure; never ignored
    Network,
    Cancelled,
    UnexpectedStatus, // downloads accept 2xx only
    File,             // downloads: the part file could not be written or renamed
};

[[nodiscard]] const char* httpErrorName(HttpError error) noexcept;

// The outcome of one exchange: the final status and headers after redirects, and the body
// (empty for downloads, which write it to their file, and for failures).
struct HttpResponse {
    HttpError error = HttpError::None;
    QString errorMessage;
    int status = 0; // 0 when no response arrived
    QUrl finalUrl;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 bodyBytes = 0; // received body size, also for downloads

    [[nodiscard]] bool ok() const noexcept { return error == HttpError::None; }
    // Case-insensitive header lookup; empty when absent.
    [[nodiscard]] QByteArray header(const QByteArray& name) const;
};

QDebug operator<<(QDebug debug, HttpError error);

} // namespace mirt::platform
