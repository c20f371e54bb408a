#pragma once

#include "platform/http_client.h"

#include <QList>
#include <functional>

namespace mirt::platform {

// An HTTP client for tests: every request is recorded and answered by a handler (by default
// a network failure). Downloads write an answered 2xx body to the target, like the real one.
class FakeHttpClient final : public HttpClient {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    [[nodiscard]] const QList<HttpRequest>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request) override;
    [[nodiscard]] HttpResponse sendBlocking(HttpRequest request) override;
    [[nodiscard]] QCoro::Task<HttpResponse> download(HttpRequest request, QString targetPath,
                                                     HttpProgress progress = {},
                                                     CancelToken cancel = {}) override;
    [[nodiscard]] HttpResponse downloadBlocking(HttpRequest request, QString targetPath,
                                                HttpProgress progress = {},
                                                CancelToken cancel = {}) override;

private:
    HttpResponse answer(const HttpRequest& request);

    Handler m_handler;
    QList<HttpRequest> m_requests;
};

} // namespace mirt::platform
