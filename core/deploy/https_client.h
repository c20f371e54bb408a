#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vesko::deploy {

// A failure to reach the peer at all (name, connection, TLS, time limit, an answer past its
// caps or broken framing).
class HttpsTransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The peer did not answer in time: no connection within the connect limit, an answer that
// stalled below the low-speed limit, or the overall deadline passed before the whole answer.
class HttpsTimedOut : public HttpsTransportError {
public:
    using HttpsTransportError::HttpsTransportError;
};

// The run was cancelled while a request was under way.
class HttpsCancelled : public std::runtime_error {
public:
    HttpsCancelled() : std::runtime_error("Deploy cancelled") {}
};

struct HttpsRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Redirects to follow; 0 answers a redirect as it is. Every hop is held to the same address
    // rules, and credentials are dropped when a hop leaves the first address's origin.
    int maxRedirects = 0;
};

struct HttpsResponse {
    int status = 0;
    std::map<std::string, std::string> headers; // names lower-cased, of the final answer
    std::string body;
};

// The core's blocking HTTP client (libcurl) for the deploy platforms and the sharing service.
// "https" peers are verified against the system's trust store and the host name (TLS 1.2 or
// later); plain "http" is refused unless the host is a loopback address (test servers only).
// The system's proxy settings (the usual *_proxy variables) apply, never to loopback. One
// connection per request; the name lookup runs aside, so cancellation is never held up by it.
class HttpsClient final {
public:
    struct Limits {
        std::chrono::milliseconds connectTimeout{15000};
        // From the start of the request to the last byte of the answer, redirects included.
        std::chrono::milliseconds totalTimeout{120000};
        // A request body adds its size at this rate to the overall deadline (big uploads).
        std::size_t bodyBytesPerSecond = 128U * 1024U;
        // Fewer than lowSpeedBytes a second for lowSpeedTime ends the request.
        std::size_t lowSpeedBytes = 1;
        std::chrono::seconds lowSpeedTime{60};
        std::size_t maxResponseBytes = 16U * 1024U * 1024U;
        // Over every answer of one request, interim ("100 Continue") answers included.
        std::size_t maxHeaderBytes = 64U * 1024U;
        std::size_t maxHeaderLines = 256;
    };

    HttpsClient();
    explicit HttpsClient(Limits limits);

    // Answers the response whatever its status; throws HttpsTransportError (HttpsTimedOut when
    // the peer stayed silent past a time limit) when no complete response arrived, and HttpsCancelled when
    // `cancelled` turned true on the way (looked at every tenth of a second).
    [[nodiscard]] HttpsResponse send(const HttpsRequest& request,
                                     const std::function<bool()>& cancelled = {}) const;

    // True for 127.0.0.0/8, ::1 and "localhost".
    [[nodiscard]] static bool isLoopbackHost(const std::string& host);

    // An address this client would connect to, rebuilt from its parsed parts ("scheme://host:port"
    // then path and query), so that what was checked is exactly what is used. Refuses other
    // schemes, user information, and plain http beyond loopback.
    [[nodiscard]] static std::string checkedUrl(const std::string& url);

private:
    [[nodiscard]] HttpsResponse transfer(const HttpsRequest& request,
                                         std::chrono::steady_clock::time_point deadline,
                                         std::chrono::milliseconds allowed,
                                         const std::function<bool()>& cancelled) const;

    Limits m_limits;
};

} // namespace vesko::deploy
