#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <chrono>
#include <utility>

namespace mirt::platform {

enum class HttpMethod { Get, Head, Post };

// One exchange with an outside service. Every request carries its own limits; the defaults
// suit a small document such as a catalogue or a manifest.
struct HttpRequest {
    static constexpr std::chrono::milliseconds kDefaultHeaderTimeout{15000};
    static constexpr std::chrono::milliseconds kDefaultBodyTimeout{15000};
    static constexpr qint64 kDefaultMaxBodyBytes = 16 * 1024 * 1024;
    static constexpr int kDefaultMaxRedirects = 5;

    HttpMethod method = HttpMethod::Get;
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body; // sent with Post only

    // From the start (and again after each redirect) until the response headers arrive.
    std::chrono::milliseconds headerTimeout = kDefaultHeaderTimeout;
    // The longest silence allowed while the body arrives.
    std::chrono::milliseconds bodyTimeout = kDefaultBodyTimeout;
    // The longest the whole exchange may take, redirects and body included; zero for none.
    // The two limits above restart on every step, so only this one stops a peer that keeps
    // sending a byte now and then.
    std::chrono::milliseconds totalTimeout{0};
    // A body announced or grown beyond this fails and the connection is dropped.
    qint64 maxBodyBytes = kDefaultMaxBodyBytes;
    int maxRedirects = kDefaultMaxRedirects;
    // Plain http to a host other than this machine; only for an address the user typed.
    bool allowPlainHttp = false;

    HttpRequest& withHeader(QByteArray name, QByteArray value)
    {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
};

} // namespace mirt::platform
