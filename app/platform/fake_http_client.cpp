/*
 * Answers HTTP requests from a handler without doing any networking of its own. All four entry
 * points end in answer(), and the coroutines finish without waiting for anything. Both download
 * forms run through downloadBlocking(), which adds cancellation, the status check and the file.
 */
#include "platform/fake_http_client.h"

#include <QFile>
#include <QSaveFile>

namespace mirt::platform {

HttpResponse FakeHttpClient::answer(const HttpRequest& request)
{
    // Recorded before the handler runs, so a handler that reads requests() finds the current one
    // last.
    m_requests.append(request);
    if (m_handler) {
        HttpResponse response = m_handler(request);
        if (response.finalUrl.isEmpty()) {
            response.finalUrl = request.url;
        }
        // Replaces any count the handler set: a three-byte body reports 3.
        response.bodyBytes = response.body.size();
        return response;
    }
    HttpResponse response;
    response.error = HttpError::Network;
    response.errorMessage = QStringLiteral("No handler");
    response.finalUrl = request.url;
    return response;
}

QCoro::Task<HttpResponse> FakeHttpClient::send(HttpRequest request)
{
    co_return answer(request);
}

HttpResponse FakeHttpClient::sendBlocking(HttpRequest request)
{
    return answer(request);
}

QCoro::Task<HttpResponse> FakeHttpClient::download(HttpRequest request, QString targetPath,
                                                   HttpProgress progress, CancelToken cancel)
{
    co_return downloadBlocking(std::move(request), std::move(targetPath), std::move(progress),
                               std::move(cancel));
}

HttpResponse FakeHttpClient::downloadBlocking(HttpRequest request, QString targetPath,
                                              HttpProgress progress, CancelToken cancel)
{
    HttpResponse response = answer(request);
    // The token is read only after the handler has answered, so a cancellation made while it ran
    // still counts.
    if (response.ok() && cancel.isCancelled()) {
        response.error = HttpError::Cancelled;
        response.errorMessage = QStringLiteral("Cancelled");
    }
    if (response.ok() && (response.status < 200 || response.status > 299)) {
        response.error = HttpError::UnexpectedStatus;
        response.errorMessage = QStringLiteral("Unexpected status %1").arg(response.status);
    }
    if (response.ok()) {
        if (progress) {
            progress(response.body.size(), response.body.size());
        }
        // QSaveFile replaces the target only in commit(), so a failed or short write leaves an
        // existing file as it was.
        QSaveFile file(targetPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(response.body) != response.body.size() ||
            !file.commit()) {
            response.error = HttpError::File;
            response.errorMessage = file.errorString();
        }
    }
    // Cleared on success and failure alike; the size of a handler's body stays available in
    // bodyBytes.
    response.body.clear();
    return response;
}

} // namespace mirt::platform
