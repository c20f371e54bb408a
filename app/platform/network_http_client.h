#pragma once

#include "platform/http_client.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <optional>

namespace mirt::platform {

// The HTTP client over QNetworkAccessManager. Certificates are verified against the system's
// authorities; extra authorities can be added (tests trust their own loopback certificate this
// way), but a certificate error is never ignored.
class NetworkHttpClient final : public HttpClient {
public:
    explicit NetworkHttpClient(QList<QSslCertificate> extraCaCertificates = {});
    ~NetworkHttpClient() override;

    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request) override;
    [[nodiscard]] HttpResponse sendBlocking(HttpRequest request) override;
    [[nodiscard]] QCoro::Task<HttpResponse> download(HttpRequest request, QString targetPath,
                                                     HttpProgress progress = {},
                                                     CancelToken cancel = {}) override;
    [[nodiscard]] HttpResponse downloadBlocking(HttpRequest request, QString targetPath,
                                                HttpProgress progress = {},
                                                CancelToken cancel = {}) override;

private:
    [[nodiscard]] const QSslConfiguration* sslConfiguration() const;

    QNetworkAccessManager m_manager;
    std::optional<QSslConfiguration> m_sslConfiguration;
};

} // namespace mirt::platform
