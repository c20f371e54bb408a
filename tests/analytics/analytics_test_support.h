#pragma once

#include "platform/http_client.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QtMessageHandler>
#include <coroutine>
#include <functional>
#include <vector>

namespace mirt::testing {

// An HTTP client whose answers wait until the test opens the gate; then every request
// waiting at that moment gets `status` (requests made meanwhile wait for the next opening).
class GatedHttpClient final : public platform::HttpClient {
public:
    int status = 200;

    [[nodiscard]] int waiting() const { return int(m_parked.size()); }
    [[nodiscard]] int requestCount() const { return m_requests; }
    void open();

    [[nodiscard]] QCoro::Task<platform::HttpResponse> send(platform::HttpRequest request) override;
    [[nodiscard]] platform::HttpResponse sendBlocking(platform::HttpRequest request) override;
    [[nodiscard]] QCoro::Task<platform::HttpResponse>
    download(platform::HttpRequest request, QString targetPath, platform::HttpProgress progress,
             platform::CancelToken cancel) override;
    [[nodiscard]] platform::HttpResponse downloadBlocking(platform::HttpRequest request,
                                                          QString targetPath,
                                                          platform::HttpProgress progress,
                                                          platform::CancelToken cancel) override;

private:
    struct Park {
        GatedHttpClient* gate;
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) const
        {
            gate->m_parked.push_back(handle);
        }
        void await_resume() const noexcept {}
    };

    std::vector<std::coroutine_handle<>> m_parked;
    int m_requests = 0;
};

// A collector on 127.0.0.1 that answers every POST with `status` and keeps the bodies in
// arrival order.
class LoopbackCollector final {
public:
    explicit LoopbackCollector(int status = 200);

    [[nodiscard]] QString endpoint() const;
    [[nodiscard]] const QList<QByteArray>& bodies() const { return m_bodies; }
    // The "name" of each event body (page views give their "url").
    [[nodiscard]] QStringList names() const;
    // Runs the event loop until `count` bodies arrived or `timeoutMs` passed.
    bool waitForBodies(int count, int timeoutMs = 5000);

private:
    QTcpServer m_server;
    int m_status;
    QList<QByteArray> m_bodies;
};

// Collects the log lines written while it lives.
class LogCapture final {
public:
    LogCapture();
    ~LogCapture();
    [[nodiscard]] const QStringList& lines() const { return m_lines; }
    [[nodiscard]] QString joined() const { return m_lines.join(QLatin1Char('\n')); }

private:
    QtMessageHandler m_previous;
    QStringList m_lines;
};

} // namespace mirt::testing
