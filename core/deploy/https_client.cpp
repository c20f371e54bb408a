#include "deploy/https_client.h"

#include <QUrl>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>

namespace vesko::deploy {

namespace {

constexpr int kPollSliceMs = 200;

std::string lowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct ParsedUrl {
    bool tls = true;
    std::string host;
    std::uint16_t port = 443;
    std::string target; // path and query
};

ParsedUrl parseUrl(const std::string& text)
{
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        throw HttpsTransportError("invalid address");
    }
    ParsedUrl parsed;
    const QString scheme = url.scheme().toLower();
    if (scheme == "https") {
        parsed.tls = true;
    } else if (scheme == "http") {
        parsed.tls = false;
    } else {
        throw HttpsTransportError("unsupported address scheme");
    }
    parsed.host = url.host().toStdString();
    const int port = url.port(parsed.tls ? 443 : 80);
    if (port <= 0 || port > 65535) {
        throw HttpsTransportError("invalid port");
    }
    parsed.port = static_cast<std::uint16_t>(port);
    QString target = url.path(QUrl::FullyEncoded);
    if (target.isEmpty()) {
        target = "/";
    }
    if (url.hasQuery()) {
        target += "?" + url.query(QUrl::FullyEncoded);
    }
    parsed.target = target.toStdString();
    if (!parsed.tls && !HttpsClient::isLoopbackHost(parsed.host)) {
        throw HttpsTransportError("plain http is only allowed to loopback addresses");
    }
    return parsed;
}

class Deadline final {
public:
    explicit Deadline(std::chrono::milliseconds limit)
        : m_end(std::chrono::steady_clock::now() + limit)
    {
    }
    [[nodiscard]] bool passed() const { return std::chrono::steady_clock::now() >= m_end; }

private:
    std::chrono::steady_clock::time_point m_end;
};

SSL_CTX* sharedTlsContext()
{
    static SSL_CTX* context = [] {
        SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
        if (ctx != nullptr) {
            SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
            SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
            SSL_CTX_set_default_verify_paths(ctx);
        }
        return ctx;
    }();
    return context;
}

// One connection, plain or TLS, on a non-blocking socket polled in short slices so that a
// cancellation is noticed within a fraction of a second.
class Connection final {
public:
    Connection(const ParsedUrl& url, const HttpsClient::Limits& limits,
               const std::function<bool()>& cancelled)
        : m_limits(limits), m_cancelled(cancelled)
    {
        connectSocket(url);
        if (url.tls) {
            startTls(url.host);
        }
    }
    ~Connection()
    {
        if (m_ssl != nullptr) {
            SSL_free(m_ssl);
        }
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void writeAll(const char* data, std::size_t size)
    {
        const Deadline deadline(m_limits.ioTimeout);
        while (size > 0) {
            const long written = m_ssl != nullptr
                                     ? SSL_write(m_ssl, data, static_cast<int>(std::min<std::size_t>(size, 1 << 20)))
                                     : ::send(m_fd, data, size, MSG_NOSIGNAL);
            if (written > 0) {
                data += written;
                size -= static_cast<std::size_t>(written);
                continue;
            }
            waitAfter(static_cast<int>(written), POLLOUT, deadline, "sending");
        }
    }

    // Up to `capacity` bytes; 0 at the end of the stream.
    std::size_t readSome(char* buffer, std::size_t capacity)
    {
        const Deadline deadline(m_limits.ioTimeout);
        for (;;) {
            const long got = m_ssl != nullptr
                                 ? SSL_read(m_ssl, buffer, static_cast<int>(std::min<std::size_t>(capacity, 1 << 20)))
                                 : ::recv(m_fd, buffer, capacity, 0);
            if (got > 0) {
                return static_cast<std::size_t>(got);
            }
            if (got == 0 && m_ssl == nullptr) {
                return 0;
            }
            if (m_ssl != nullptr) {
                const int error = SSL_get_error(m_ssl, static_cast<int>(got));
                if (error == SSL_ERROR_ZERO_RETURN) {
                    return 0;
                }
                if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
                    return 0; // peer closed without close_notify: the framing decides
                }
            }
            waitAfter(static_cast<int>(got), POLLIN, deadline, "receiving");
        }
    }

private:
    void checkCancelled() const
    {
        if (m_cancelled && m_cancelled()) {
            throw HttpsCancelled();
        }
    }

    void waitFor(short events, const Deadline& deadline, const char* what) const
    {
        for (;;) {
            checkCancelled();
            if (deadline.passed()) {
                throw HttpsTransportError(std::string("time limit exceeded while ") + what);
            }
            pollfd entry{m_fd, events, 0};
            const int ready = ::poll(&entry, 1, kPollSliceMs);
            if (ready > 0) {
                return;
            }
            if (ready < 0 && errno != EINTR) {
                throw HttpsTransportError(std::string("connection failed while ") + what);
            }
        }
    }

    void waitAfter(int result, short plainEvents, const Deadline& deadline, const char* what)
    {
        if (m_ssl != nullptr) {
            const int error = SSL_get_error(m_ssl, result);
            if (error == SSL_ERROR_WANT_READ) {
                waitFor(POLLIN, deadline, what);
                return;
            }
            if (error == SSL_ERROR_WANT_WRITE) {
                waitFor(POLLOUT, deadline, what);
                return;
            }
            ERR_clear_error();
            throw HttpsTransportError(std::string("secure connection failed while ") + what);
        }
        if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            waitFor(plainEvents, deadline, what);
            return;
        }
        throw HttpsTransportError(std::string("connection failed while ") + what);
    }

    void connectSocket(const ParsedUrl& url)
    {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_family = AF_UNSPEC;
        addrinfo* found = nullptr;
        const std::string port = std::to_string(url.port);
        if (::getaddrinfo(url.host.c_str(), port.c_str(), &hints, &found) != 0 ||
            found == nullptr) {
            throw HttpsTransportError("could not resolve " + url.host);
        }
        const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
        const Deadline deadline(m_limits.connectTimeout);
        for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
            const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                    ai->ai_protocol);
            if (fd < 0) {
                continue;
            }
            m_fd = fd;
            if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
                return;
            }
            if (errno == EINPROGRESS) {
                try {
                    waitFor(POLLOUT, deadline, "connecting");
                } catch (const HttpsCancelled&) {
                    throw;
                } catch (const HttpsTransportError&) {
                    ::close(fd);
                    m_fd = -1;
                    throw;
                }
                int error = 0;
                socklen_t length = sizeof(error);
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
                    return;
                }
            }
            ::close(fd);
            m_fd = -1;
        }
        throw HttpsTransportError("could not connect to " + url.host);
    }

    void startTls(const std::string& host)
    {
        SSL_CTX* context = sharedTlsContext();
        if (context == nullptr || (m_ssl = SSL_new(context)) == nullptr) {
            throw HttpsTransportError("secure connections are unavailable");
        }
        SSL_set_fd(m_ssl, m_fd);
        in6_addr scratch{};
        const bool literal = ::inet_pton(AF_INET, host.c_str(), &scratch) == 1 ||
                             ::inet_pton(AF_INET6, host.c_str(), &scratch) == 1;
        if (literal) {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), host.c_str());
        } else {
            SSL_set_tlsext_host_name(m_ssl, host.c_str());
            SSL_set1_host(m_ssl, host.c_str());
        }
        const Deadline deadline(m_limits.connectTimeout);
        for (;;) {
            const int result = SSL_connect(m_ssl);
            if (result == 1) {
                break;
            }
            const int error = SSL_get_error(m_ssl, result);
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
                waitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline,
                        "establishing a secure connection");
                continue;
            }
            const long verify = SSL_get_verify_result(m_ssl);
            ERR_clear_error();
            if (verify != X509_V_OK) {
                throw HttpsTransportError(std::string("the server's certificate was refused: ") +
                                          X509_verify_cert_error_string(verify));
            }
            throw HttpsTransportError("could not establish a secure connection to " + host);
        }
        if (SSL_get_verify_result(m_ssl) != X509_V_OK) {
            throw HttpsTransportError("the server's certificate was refused");
        }
    }

    HttpsClient::Limits m_limits;
    std::function<bool()> m_cancelled;
    int m_fd = -1;
    SSL* m_ssl = nullptr;
};

// Reads the response off the connection: status line, headers, then a body framed by
// Content-Length, chunked encoding or the end of the stream.
class ResponseReader final {
public:
    ResponseReader(Connection& connection, std::size_t maxBytes)
        : m_connection(connection), m_maxBytes(maxBytes)
    {
    }

    HttpsResponse read(bool headRequest)
    {
        HttpsResponse response;
        const std::string statusLine = line();
        if (statusLine.rfind("HTTP/1.", 0) != 0 || statusLine.size() < 12) {
            throw HttpsTransportError("malformed response from the server");
        }
        response.status = std::atoi(statusLine.c_str() + 9);
        for (;;) {
            const std::string header = line();
            if (header.empty()) {
                break;
            }
            const auto colon = header.find(':');
            if (colon == std::string::npos) {
                continue;
            }
            std::string value = header.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            value.erase(value.find_last_not_of(" \t") + 1);
            response.headers[lowerAscii(header.substr(0, colon))] = value;
        }
        if (response.status == 100) {
            return read(headRequest);
        }
        if (headRequest || response.status == 204 || response.status == 304) {
            return response;
        }
        const auto encoding = response.headers.find("transfer-encoding");
        const auto length = response.headers.find("content-length");
        if (encoding != response.headers.end() &&
            lowerAscii(encoding->second).find("chunked") != std::string::npos) {
            for (;;) {
                const std::size_t size = std::stoul(line(), nullptr, 16);
                if (size == 0) {
                    while (!line().empty()) {
                    }
                    break;
                }
                append(response.body, size);
                (void)line();
            }
        } else if (length != response.headers.end()) {
            append(response.body, static_cast<std::size_t>(std::stoull(length->second)));
        } else {
            for (;;) {
                if (!fill()) {
                    break;
                }
                take(response.body, m_buffer.size());
            }
        }
        return response;
    }

private:
    bool fill()
    {
        char chunk[16384];
        const std::size_t got = m_connection.readSome(chunk, sizeof(chunk));
        if (got == 0) {
            return false;
        }
        m_buffer.append(chunk, got);
        return true;
    }

    void take(std::string& body, std::size_t count)
    {
        if (body.size() + count > m_maxBytes) {
            throw HttpsTransportError("the server's answer is too large");
        }
        body.append(m_buffer, 0, count);
        m_buffer.erase(0, count);
    }

    void append(std::string& body, std::size_t count)
    {
        if (body.size() + count > m_maxBytes) {
            throw HttpsTransportError("the server's answer is too large");
        }
        while (count > 0) {
            if (m_buffer.empty() && !fill()) {
                throw HttpsTransportError("the connection closed before the answer was complete");
            }
            const std::size_t step = std::min(count, m_buffer.size());
            take(body, step);
            count -= step;
        }
    }

    std::string line()
    {
        for (;;) {
            const auto end = m_buffer.find("\r\n");
            if (end != std::string::npos) {
                std::string text = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 2);
                return text;
            }
            if (m_buffer.size() > 64 * 1024) {
                throw HttpsTransportError("malformed response from the server");
            }
            if (!fill()) {
                throw HttpsTransportError("the connection closed before the answer was complete");
            }
        }
    }

    Connection& m_connection;
    std::size_t m_maxBytes;
    std::string m_buffer;
};

} // namespace

HttpsClient::HttpsClient() : HttpsClient(Limits{}) {}

HttpsClient::HttpsClient(Limits limits) : m_limits(limits) {}

bool HttpsClient::isLoopbackHost(const std::string& host)
{
    if (lowerAscii(host) == "localhost") {
        return true;
    }
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

HttpsResponse HttpsClient::send(const HttpsRequest& request,
                                const std::function<bool()>& cancelled) const
{
    const ParsedUrl url = parseUrl(request.url);
    Connection connection(url, m_limits, cancelled);
    std::string head = request.method + " " + url.target + " HTTP/1.1\r\n";
    const bool defaultPort = url.port == (url.tls ? 443 : 80);
    const bool ipv6 = url.host.find(':') != std::string::npos;
    head += "Host: " + (ipv6 ? "[" + url.host + "]" : url.host) +
            (defaultPort ? "" : ":" + std::to_string(url.port)) + "\r\n";
    head += "Connection: close\r\nAccept-Encoding: identity\r\n";
    for (const auto& [name, value] : request.headers) {
        if (name.find_first_of("\r\n:") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos) {
            throw HttpsTransportError("invalid request header");
        }
        head += name + ": " + value + "\r\n";
    }
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT" ||
        request.method == "PATCH") {
        head += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
    }
    head += "\r\n";
    connection.writeAll(head.data(), head.size());
    if (!request.body.empty()) {
        connection.writeAll(request.body.data(), request.body.size());
    }
    ResponseReader reader(connection, m_limits.maxResponseBytes);
    try {
        return reader.read(request.method == "HEAD");
    } catch (const std::invalid_argument&) {
        throw HttpsTransportError("malformed response from the server");
    } catch (const std::out_of_range&) {
        throw HttpsTransportError("malformed response from the server");
    }
}

} // namespace vesko::deploy
