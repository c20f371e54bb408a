#include "localapi/local_api_server.h"

#include "localapi/http_request.h"
#include "localapi/local_api_routes.h"
#include "store/notes_store.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace vesko::localapi {

namespace {

constexpr int kPollMs = 200;
constexpr auto kRequestDeadline = std::chrono::seconds(10);
constexpr int kMaxConnections = 16;

std::string randomToken()
{
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        throw std::runtime_error("cannot make a random token for the local API");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char b : bytes) {
        token.push_back(kHex[b >> 4]);
        token.push_back(kHex[b & 0x0F]);
    }
    return token;
}

// Writes a file that only the user can read, replacing what was there in one step: a reader
// sees the old content or the new, never a half-written token or address.
void writePrivateFile(const std::filesystem::path& file, const std::string& content)
{
    std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(errno));
    }
    const bool written = ::fchmod(fd, 0600) == 0 &&
                         ::write(fd, content.data(), content.size()) ==
                             static_cast<ssize_t>(content.size()) &&
                         ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(pattern.c_str(), file.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(pattern.c_str());
        throw std::runtime_error("cannot write " + file.string() + ": " + why);
    }
}

const char* reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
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

void sendAll(int client, const std::string& bytes)
{
    // A client that stops reading cannot hold its connection's thread past the deadline.
    const timeval limit{static_cast<time_t>(kRequestDeadline.count()), 0};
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

void respond(int client, const HttpResponse& response)
{
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                       reason(response.status) +
                       "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                       std::to_string(response.body.size()) +
                       "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    sendAll(client, head + response.body);
}

HttpResponse errorResponse(int status, const std::string& message)
{
    return {status, nlohmann::json{{"error", message}}.dump()};
}

} // namespace

LocalApiServer::LocalApiServer(const std::filesystem::path& dataDir, StoreProvider store)
    : m_dataDir(dataDir), m_tokenFile(dataDir / "local-api-token"), m_store(std::move(store)),
      m_token(randomToken())
{
    std::filesystem::create_directories(m_dataDir);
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
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const std::string why = std::strerror(errno);
        ::close(m_listener);
        throw std::runtime_error("cannot listen on 127.0.0.1: " + why);
    }
    m_port = ntohs(address.sin_port);
    try {
        writePrivateFile(m_tokenFile, m_token);
        writePrivateFile(
            m_dataDir / "local-api.json",
            nlohmann::json{{"url", url()}, {"tokenFile", m_tokenFile.string()}}.dump());
    } catch (...) {
        ::close(m_listener);
        throw;
    }
    m_thread = std::thread([this] { run(); });
}

LocalApiServer::~LocalApiServer()
{
    m_stopping.store(true);
    if (m_thread.joinable()) {
        m_thread.join();
    }
    {
        // Connections notice the stop within one poll interval unless a store call is running.
        std::unique_lock lock(m_connectionsMutex);
        m_connectionsDone.wait(lock, [this] { return m_connections == 0; });
    }
    ::close(m_listener);
    std::error_code ignored;
    std::filesystem::remove(m_dataDir / "local-api.json", ignored);
    std::filesystem::remove(m_tokenFile, ignored);
}

std::string LocalApiServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::string LocalApiServer::description() const
{
    return "local API listening on " + url() + " (loopback only); send the token from " +
           m_tokenFile.string() + " as \"Authorization: Bearer <token>\"";
}

void LocalApiServer::run()
{
    while (!m_stopping.load()) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0) {
            continue;
        }
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        // Each connection is served on its own thread with its own deadline, so a slow or
        // silent client never holds up another; beyond the bound, callers are told to retry.
        {
            std::lock_guard lock(m_connectionsMutex);
            if (m_connections < kMaxConnections) {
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
        respond(client, errorResponse(503, "too many requests at once; try again"));
        ::close(client);
    }
}

void LocalApiServer::serve(int client)
{
    const auto deadline = std::chrono::steady_clock::now() + kRequestDeadline;
    std::string received;
    HttpRequest request;
    for (;;) {
        const auto state = HttpRequestParser::parse(received, request);
        if (state == HttpRequestParser::State::Done) {
            break;
        }
        if (state == HttpRequestParser::State::Bad) {
            respond(client, errorResponse(400, "malformed request"));
            return;
        }
        if (state == HttpRequestParser::State::TooLarge) {
            respond(client, errorResponse(413, "request too large"));
            return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{client, POLLIN, 0};
        if (left.count() <= 0 || m_stopping.load() ||
            ::poll(&readable, 1, static_cast<int>(std::min<long long>(left.count(), kPollMs))) <
                0) {
            respond(client, errorResponse(408, "request not received in time"));
            return;
        }
        if ((readable.revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        char buffer[16 * 1024];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return;
        }
        received.append(buffer, static_cast<std::size_t>(n));
    }

    // A page elsewhere that resolves its own name to 127.0.0.1 still sends its own Host.
    const std::string host = request.header("host").value_or("");
    const std::string port = ":" + std::to_string(m_port);
    if (host != "127.0.0.1" + port && host != "localhost" + port) {
        respond(client, errorResponse(403, "requests must be addressed to 127.0.0.1" + port));
        return;
    }
    const std::string authorization = request.header("authorization").value_or("");
    const std::string expected = "Bearer " + m_token;
    if (authorization.size() != expected.size() ||
        CRYPTO_memcmp(authorization.data(), expected.data(), expected.size()) != 0) {
        respond(client, errorResponse(401, "missing or wrong token"));
        return;
    }
    try {
        const auto notes = m_store();
        respond(client, LocalApiRoutes::handle(request, *notes));
    } catch (const std::exception& failure) {
        respond(client, errorResponse(500, failure.what()));
    }
}

} // namespace vesko::localapi
