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

// A failure to reach the peer at all (name, connection, TLS, time limit, broken framing).
class HttpsTransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
};

struct HttpsResponse {
    int status = 0;
    std::map<std::string, std::string> headers; // names lower-cased
    std::string body;
};

// A small blocking HTTP/1.1 client for the deploy platforms' APIs. "https" peers are verified
// against the system's trust store and the host name; plain "http" is refused unless the host
// is a loopback address (test servers only). One connection per request, no redirects.
class HttpsClient final {
public:
    struct Limits {
        std::chrono::milliseconds connectTimeout{15000};
        // Longest wait for any single read or write.
        std::chrono::milliseconds ioTimeout{60000};
        std::size_t maxResponseBytes = 16U * 1024U * 1024U;
    };

    HttpsClient();
    explicit HttpsClient(Limits limits);

    // Answers the response whatever its status; throws HttpsTransportError when no complete
    // response arrived and HttpsCancelled when `cancelled` turned true on the way.
    [[nodiscard]] HttpsResponse send(const HttpsRequest& request,
                                     const std::function<bool()>& cancelled = {}) const;

    // True for 127.0.0.0/8, ::1 and "localhost".
    [[nodiscard]] static bool isLoopbackHost(const std::string& host);

private:
    Limits m_limits;
};

} // namespace vesko::deploy
