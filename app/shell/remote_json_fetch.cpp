/*
 * Downloads one JSON object and checks it step by step. The public overloads lead to fetch(),
 * which checks the scheme, sends the GET under a time and a size limit, awaits the reply and hands
 * the body to decodeObject(). The timer and progress handlers share two flags with the coroutine,
 * which tell it after the wait why a reply was aborted.
 */
#include "shell/remote_json_fetch.h"

#include "platform/logging.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

MIRT_LOGGING_CATEGORY(lcRemoteJson, "mirt.shell.remote_json")

namespace mirt::shell {

namespace {

QJsonObject decodeObject(const QByteArray& body)
{
    // Stateless makes a multi-byte character cut off at the end of the body an error instead of
    // leaving it waiting for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError()) {
        throw RemoteJsonFetchError("malformed UTF-8");
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        throw RemoteJsonFetchError("malformed JSON: " + parseError.errorString().toStdString());
    }
    // A body such as [1,2] parses without error but is an array, so it is refused here.
    if (!document.isObject()) {
        throw RemoteJsonFetchError("expected JSON object");
    }
    return document.object();
}

QCoro::Task<QJsonObject> fetch(QString url, RemoteJsonFetch::Limits limits)
{
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        throw RemoteJsonFetchError("unsupported address");
    }

    // A client of its own per fetch, gone with the fetch: no connection outlives it.
    QNetworkAccessManager client;
    QNetworkRequest request(address);
    // This limit restarts whenever data arrives; the timer below bounds the whole request, so a
    // slow trickle still ends after 15000 ms by default.
    request.setTransferTimeout(static_cast<int>(limits.timeout.count()));
    // Declared after the client, the reply is destroyed before it.
    std::unique_ptr<QNetworkReply> reply(client.get(request));

    bool timedOut = false;
    bool tooLarge = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&timedOut, r = reply.get()] {
        // Set before abort(), which can finish the reply at once and resume the waiting coroutine.
        timedOut = true;
        r->abort();
    });
    deadline.start(limits.timeout);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [&tooLarge, limits, r = reply.get()](qint64 received, qint64 total) {
                         // An unknown total is reported as -1 and never trips the limit; the
                         // received count then decides.
                         if (received > limits.maxBytes || total > limits.maxBytes) {
                             tooLarge = true;
                             r->abort();
                         }
                     });

    co_await qCoro(reply.get()).waitForFinished();
    deadline.stop();

    // Must come before the cancellation check: abort() leaves OperationCanceledError, so an
    // oversized body would otherwise be reported as a timeout.
    if (tooLarge) {
        throw RemoteJsonFetchError("response larger than " + std::to_string(limits.maxBytes) +
                                   " bytes");
    }
    if (timedOut || reply->error() == QNetworkReply::OperationCanceledError ||
        reply->error() == QNetworkReply::TimeoutError) {
        throw RemoteJsonFetchError("timed out after " + std::to_string(limits.timeout.count()) +
                                   " ms");
    }
    // Tested before error() so that a 404 reads "HTTP 404" instead of Qt's own text. Without any
    // response the status is invalid and the network error below applies.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) {
        throw RemoteJsonFetchError("HTTP " + std::to_string(status.toInt()));
    }
    if (reply->error() != QNetworkReply::NoError) {
        throw RemoteJsonFetchError(reply->errorString().toStdString());
    }
    const QByteArray body = reply->readAll();
    // Checks the bytes actually read; exactly maxBytes still passes.
    if (body.size() > limits.maxBytes) {
        throw RemoteJsonFetchError("response larger than " + std::to_string(limits.maxBytes) +
                                   " bytes");
    }
    co_return decodeObject(body);
}

} // namespace

QCoro::Task<QJsonObject> RemoteJsonFetch::fetchObject(QString url)
{
    QCoro::Task<QJsonObject> fetched = fetchObject(std::move(url), Limits{});
    co_return co_await std::move(fetched);
}

QCoro::Task<QJsonObject> RemoteJsonFetch::fetchObject(QString url, Limits limits)
{
    try {
        // The address is copied, not moved, because the handler below still logs it.
        QCoro::Task<QJsonObject> fetched = fetch(url, limits);
        co_return co_await std::move(fetched);
    } catch (...) {
        qCCritical(lcRemoteJson).noquote()
            << QStringLiteral("拉取远程 JSON 失败 url=") + url + QLatin1Char(' ') +
                   platform::Logging::describe(std::current_exception());
        throw;
    }
}

} // namespace mirt::shell
