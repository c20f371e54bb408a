#pragma once

#include "platform/cancel_token.h"
#include "platform/http_request.h"
#include "platform/http_response.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mirt::platform {

// Bytes received so far and the announced total (-1 when unknown); called on the thread that
// runs the exchange.
using HttpProgress = std::function<void(qint64 received, qint64 total)>;

// GET, HEAD and POST to outside services, and downloads into a file. Failures are answered in
// the response (never thrown); any status the server sends is an answer. The awaited forms
// run on the thread that owns the client; the blocking forms are for worker threads and run
// their own event loop there.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    [[nodiscard]] virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
    [[nodiscard]] virtual HttpResponse sendBlocking(HttpRequest request) = 0;

    // Writes the body to "<targetPath>.part" and renames it to targetPath only when the whole
    // body arrived with a 2xx status; on failure or cancel the part file is removed and an
    // existing targetPath is left as it was. The response carries no body.
    [[nodiscard]] virtual QCoro::Task<HttpResponse> download(HttpRequest request,
                                                             QString targetPath,
                                                             HttpProgress progress = {},
                                                             CancelToken cancel = {}) = 0;
    [[nodiscard]] virtual HttpResponse downloadBlocking(HttpRequest request, QString targetPath,
                                                        HttpProgress progress = {},
                                                        CancelToken cancel = {}) = 0;

    [[nodiscard]] static QString partPath(const QString& targetPath)
    {
        return targetPath + QStringLiteral(".part");
    }
};

} // namespace mirt::platform
