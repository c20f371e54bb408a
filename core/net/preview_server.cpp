/*
 * Puts a site handler behind the shared loopback HTTP server. A request first meets the method
 * check, then `answer`, which normalises the path, calls the handler and turns its result into a
 * reply. A missing page and a refused path get the same 404, and a standard exception from the
 * handler becomes a 500.
 */
#include "net/preview_server.h"

#include <stdexcept>
#include <string_view>

namespace vesko::net {

namespace {

using localapi::HttpRequest;
using localapi::ServerReply;

// The request path as a path inside the site: segments only, "." and empty ones dropped; none
// for "..", backslashes and control characters.
std::optional<std::string> previewPath(std::string_view path)
{
    std::string out;
    std::size_t start = 0;
    // The bound is inclusive so that the piece after a final slash is still visited; the loop ends
    // once start passes the size. "a//./b/" comes out as "a/b", without a slash at either end.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            return std::nullopt;
        }
        for (const char c : part) {
            if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                return std::nullopt;
            }
        }
        if (!part.empty() && part != ".") {
            out += out.empty() ? "" : "/";
            out += part;
        }
        start = end + 1;
    }
    return out;
}

ServerReply plainReply(int status, const std::string& text)
{
    return {status, "text/plain; charset=utf-8", text + "\n", {}, false};
}

ServerReply fromPreview(PreviewResponse response)
{
    return {response.status, std::move(response.contentType), std::move(response.body), {},
            false};
}

} // namespace

PreviewServer::PreviewServer(Handler handler, Observer observer, localapi::ServerLimits limits)
    : m_handler(std::move(handler))
{
    localapi::LoopbackHttpServer::Callbacks callbacks;
    callbacks.check = [](const HttpRequest& head) -> std::optional<ServerReply> {
        if (head.method == "GET" || head.method == "HEAD") {
            return std::nullopt;
        }
        ServerReply refused = plainReply(405, "only GET and HEAD");
        // HTTP requires a 405 reply to name the permitted methods. The value carries its own line
        // ending.
        refused.extraHeaders = "Allow: GET, HEAD\r\n";
        return refused;
    };
    // Captures this, so the server object must stay at one address while m_http lives; copying is
    // deleted in the class.
    callbacks.handler = [this](const HttpRequest& request) { return answer(request); };
    callbacks.error = plainReply;
    callbacks.observer = std::move(observer);
    m_http = std::make_unique<localapi::LoopbackHttpServer>(std::move(callbacks), limits);
}

PreviewServer::~PreviewServer() = default;

std::string PreviewServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(port()) + "/";
}

ServerReply PreviewServer::answer(const HttpRequest& request) const
{
    const auto clean = previewPath(std::string_view(request.path).substr(1));
    // Tests the optional, not the string: the root gives an empty path, which still goes to the
    // handler.
    if (!clean) {
        return plainReply(404, "not found");
    }
    try {
        std::optional<PreviewResponse> found = m_handler(*clean);
        return found ? fromPreview(std::move(*found)) : plainReply(404, "not found");
    } catch (const std::exception& error) {
        return plainReply(500, error.what());
    }
}

} // namespace vesko::net
