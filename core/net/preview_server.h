#pragma once

#include "localapi/loopback_http_server.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vesko::net {

struct PreviewResponse {
    int status = 200;
    std::string contentType;
    std::string body;
};

// A static-site server on 127.0.0.1 at a port the system picks. GET and HEAD only; the path is
// decoded and cleaned before the handler sees it, so a request can never name anything outside
// the site ("/../x" and "/%2e%2e/x" are 404). A Host header other than the server's own address
// is refused, so a web page under another name that resolves to 127.0.0.1 cannot read it.
// The connection handling (deadlines, bounds, overflow) is the shared `LoopbackHttpServer`'s.
class PreviewServer final {
public:
    // Receives the clean path inside the site ("" for the root); none is a 404.
    using Handler = std::function<std::optional<PreviewResponse>(const std::string& path)>;
    // Told of every request (method, raw target, status) for the log.
    using Observer = std::function<void(const std::string&, const std::string&, int)>;

    // Listens at once; throws std::runtime_error when it cannot.
    explicit PreviewServer(Handler handler, Observer observer = {},
                           localapi::ServerLimits limits = {});
    // Stops accepting, waits for the connections in flight and closes the port.
    ~PreviewServer();
    PreviewServer(const PreviewServer&) = delete;
    PreviewServer& operator=(const PreviewServer&) = delete;

    [[nodiscard]] std::uint16_t port() const { return m_http->port(); }
    // "http://127.0.0.1:<port>/"
    [[nodiscard]] std::string url() const;

private:
    [[nodiscard]] localapi::ServerReply answer(const localapi::HttpRequest& request) const;

    Handler m_handler;
    std::unique_ptr<localapi::LoopbackHttpServer> m_http; // last: its threads use m_handler
};

} // namespace vesko::net
