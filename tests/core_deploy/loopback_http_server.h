#pragma once

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesko::deploy::test {

struct FakeRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers; // names lower-cased
    std::string body;
};

struct FakeResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

// A one-thread HTTP/1.1 server on 127.0.0.1 answering each request through a handler, plain
// or (with tls) with a freshly made self-signed certificate that no client should trust.
class LoopbackHttpServer final {
public:
    using Handler = std::function<FakeResponse(const FakeRequest&)>;

    explicit LoopbackHttpServer(Handler handler, bool tls = false)
        : m_handler(std::move(handler))
    {
        if (tls) {
            makeTlsContext();
        }
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int yes = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~LoopbackHttpServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
        if (m_context != nullptr) {
            SSL_CTX_free(m_context);
        }
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    [[nodiscard]] std::string url() const
    {
        return std::string(m_context != nullptr ? "https" : "http") + "://127.0.0.1:" +
               std::to_string(m_port);
    }

    [[nodiscard]] std::vector<FakeRequest> requests() const
    {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void makeTlsContext()
    {
        m_context = SSL_CTX_new(TLS_server_method());
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509_sign(cert, key, EVP_sha256());
        SSL_CTX_use_certificate(m_context, cert);
        SSL_CTX_use_PrivateKey(m_context, key);
        X509_free(cert);
        EVP_PKEY_free(key);
    }

    void serve()
    {
        while (!m_stop) {
            pollfd entry{m_fd, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0) {
                continue;
            }
            const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            timeval timeout{5, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            SSL* ssl = nullptr;
            if (m_context != nullptr) {
                ssl = SSL_new(m_context);
                SSL_set_fd(ssl, client);
                if (SSL_accept(ssl) != 1) {
                    SSL_free(ssl);
                    ::close(client);
                    continue;
                }
            }
            handle(client, ssl);
            if (ssl != nullptr) {
                SSL_shutdown(ssl);
                SSL_free(ssl);
            }
            ::close(client);
        }
    }

    static long receive(int fd, SSL* ssl, char* buffer, int size)
    {
        return ssl != nullptr ? SSL_read(ssl, buffer, size) : ::recv(fd, buffer, size, 0);
    }

    void handle(int fd, SSL* ssl)
    {
        std::string data;
        char buffer[65536];
        std::size_t headerEnd = std::string::npos;
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            const long got = receive(fd, ssl, buffer, sizeof buffer);
            if (got <= 0) {
                return;
            }
            data.append(buffer, static_cast<std::size_t>(got));
        }
        FakeRequest request;
        const std::string head = data.substr(0, headerEnd);
        std::size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        request.method = first.substr(0, first.find(' '));
        request.target = first.substr(first.find(' ') + 1, first.rfind(' ') - first.find(' ') - 1);
        while (lineEnd != std::string::npos && lineEnd < head.size()) {
            const std::size_t next = head.find("\r\n", lineEnd + 2);
            const std::string line = head.substr(lineEnd + 2, next == std::string::npos
                                                                  ? std::string::npos
                                                                  : next - lineEnd - 2);
            const auto colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (char& c : name) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
            }
            lineEnd = next;
        }
        const std::size_t length = request.headers.count("content-length") != 0
                                       ? std::stoul(request.headers["content-length"])
                                       : 0;
        request.body = data.substr(headerEnd + 4);
        while (request.body.size() < length) {
            const long got = receive(fd, ssl, buffer, sizeof buffer);
            if (got <= 0) {
                return;
            }
            request.body.append(buffer, static_cast<std::size_t>(got));
        }
        {
            const std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        const FakeResponse response = m_handler(request);
        const std::string out = "HTTP/1.1 " + std::to_string(response.status) +
                                " X\r\nContent-Type: " + response.contentType +
                                "\r\nContent-Length: " + std::to_string(response.body.size()) +
                                "\r\nConnection: close\r\n\r\n" + response.body;
        if (ssl != nullptr) {
            SSL_write(ssl, out.data(), static_cast<int>(out.size()));
        } else {
            (void)::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        }
    }

    Handler m_handler;
    SSL_CTX* m_context = nullptr;
    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<FakeRequest> m_requests;
    std::thread m_thread;
};

} // namespace vesko::deploy::test
