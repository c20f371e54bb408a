#include "net/preview_server.h"

#include "localapi/http_request.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace vesko::net {

namespace {

constexpr int kPreviewPollMs = 100;
constexpr auto kPreviewDeadline = std::chrono::seconds(10);
constexpr int kPreviewMaxConnections = 16;

const char* previewReason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Internal Server Error";
    }
}

void previewSendAll(int client, const std::string& bytes)
{
    const timeval limit{static_cast<time_t>(kPreviewDeadline.count()), 0};
    (void)::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

void previewRespond(int client, const PreviewResponse& response, bool withBody)
{
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                       previewReason(response.status) + "\r\nContent-Type: " +
                       (response.contentType.empty() ? std::string("text/plain; charset=utf-8")
                                                     : response.contentType) +
                       "\r\nContent-Length: " + std::to_string(response.body.size()) +
                       "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
    if (response.status == 405) {
        head += "Allow: GET, HEAD\r\n";
    }
    head += "Connection: close\r\n\r\n";
    previewSendAll(client, withBody ? head + response.body : head);
}

// The request path as a path inside the site: segments only, "." and empty ones dropped; none
// for "..", backslashes and control characters.
std::optional<std::string> previewPath(std::string_view path)
{
    std::string out;
    std::size_t start = 0;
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

PreviewResponse plain(int status, const std::string& text)
{
    return {status, "text/plain; charset=utf-8", text + "\n"};
}

} // namespace

PreviewServer::PreviewServer(Handler handler, Observer observer)
    : m_handler(std::move(handler)), m_observer(std::move(observer))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0) {
        throw std::runtime_error(std::string("cannot open a socket: ") + std::strerror(errno));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 32) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const std::string why = std::strerror(errno);
        ::close(m_listener);
        throw std::runtime_error("cannot listen on 127.0.0.1: " + why);
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

PreviewServer::~PreviewServer()
{
    m_stopping.store(true);
    if (m_thread.joinable()) {
        m_thread.join();
    }
    {
        std::unique_lock lock(m_connectionsMutex);
        m_connectionsDone.wait(lock, [this] { return m_connections == 0; });
    }
    ::close(m_listener);
}

std::string PreviewServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

void PreviewServer::run()
{
    while (!m_stopping.load()) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, kPreviewPollMs) <= 0) {
            continue;
        }
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        {
            std::lock_guard lock(m_connectionsMutex);
            if (m_connections < kPreviewMaxConnections) {
                ++m_connections;
                std::thread([this, client] {
                    serve(client);
                    ::close(client);
                    std::lock_guard done(m_connectionsMutex);
                    --m_connections;
                    m_connectionsDone.notify_all();
                }).detach();
                continue;
            }
        }
        previewRespond(client, plain(503, "busy; try again"), true);
        ::close(client);
    }
}

void PreviewServer::serve(int client)
{
    const auto deadline = std::chrono::steady_clock::now() + kPreviewDeadline;
    std::string received;
    localapi::HttpRequest request;
    for (;;) {
        const auto state = localapi::HttpRequestParser::parse(received, request);
        if (state == localapi::HttpRequestParser::State::Done) {
            break;
        }
        if (state != localapi::HttpRequestParser::State::NeedMore) {
            const int status = state == localapi::HttpRequestParser::State::Bad ? 400 : 413;
            previewRespond(client, plain(status, previewReason(status)), true);
            if (m_observer) {
                m_observer("?", "?", status);
            }
            return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{client, POLLIN, 0};
        if (left.count() <= 0 || m_stopping.load() ||
            ::poll(&readable, 1, static_cast<int>(std::min<long long>(left.count(), kPreviewPollMs))) <
                0) {
            previewRespond(client, plain(408, "request not received in time"), true);
            return;
        }
        if ((readable.revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        char chunk[8192];
        const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
        if (n <= 0) {
            return;
        }
        received.append(chunk, static_cast<std::size_t>(n));
    }

    const bool head = request.method == "HEAD";
    PreviewResponse response;
    const std::string ownHost = "127.0.0.1:" + std::to_string(m_port);
    const std::string ownName = "localhost:" + std::to_string(m_port);
    const auto host = request.header("host");
    if (request.method != "GET" && !head) {
        response = plain(405, "only GET and HEAD");
    } else if (!host || (*host != ownHost && *host != ownName)) {
        response = plain(403, "unknown host");
    } else {
        const std::string_view path = std::string_view(request.path).substr(1);
        const auto clean = previewPath(path);
        std::optional<PreviewResponse> found;
        if (clean) {
            try {
                found = m_handler(*clean);
            } catch (const std::exception& error) {
                found = plain(500, error.what());
            }
        }
        response = found ? std::move(*found) : plain(404, "not found");
    }
    previewRespond(client, response, !head);
    if (m_observer) {
        m_observer(request.method, request.path, response.status);
    }
}

} // namespace vesko::net
