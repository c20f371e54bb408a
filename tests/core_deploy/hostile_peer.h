#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesko::deploy::test {

// One connection of a HostilePeer, seen from the peer's side.
class PeerConnection final {
public:
    PeerConnection(int fd, const std::atomic<bool>& stop) : m_fd(fd), m_stop(stop) {}

    // False once the client is gone or the peer is stopping.
    bool send(const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            if (m_stop) {
                return false;
            }
            pollfd entry{m_fd, POLLOUT, 0};
            if (::poll(&entry, 1, 20) <= 0) {
                continue;
            }
            const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0) {
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                    continue;
                }
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Waits without holding the test up: false when the peer is stopping.
    bool idle(std::chrono::milliseconds length)
    {
        const auto end = std::chrono::steady_clock::now() + length;
        while (std::chrono::steady_clock::now() < end) {
            if (m_stop) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !m_stop;
    }

private:
    int m_fd;
    const std::atomic<bool>& m_stop;
};

// A plain HTTP peer on 127.0.0.1 that reads each request's head (and the body its
// Content-Length announces) and then answers as its script says, however badly.
class HostilePeer final {
public:
    using Script = std::function<void(PeerConnection&)>;

    explicit HostilePeer(Script script) : m_script(std::move(script))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    ~HostilePeer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;

    [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    // The heads of the requests read so far.
    [[nodiscard]] std::vector<std::string> heads() const
    {
        const std::lock_guard lock(m_mutex);
        return m_heads;
    }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd entry{m_fd, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0) {
                continue;
            }
            const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            if (readRequest(client)) {
                PeerConnection connection(client, m_stop);
                m_script(connection);
            }
            ::close(client);
        }
    }

    bool readRequest(int fd)
    {
        std::string data;
        char buffer[16384];
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::size_t headEnd = std::string::npos;
        std::size_t wanted = std::string::npos;
        while (!m_stop && std::chrono::steady_clock::now() < end) {
            if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
                const std::string head = data.substr(0, headEnd);
                {
                    const std::lock_guard lock(m_mutex);
                    m_heads.push_back(head);
                }
                std::string lower = head;
                for (char& c : lower) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                const auto length = lower.find("\r\ncontent-length:");
                wanted = headEnd + 4 +
                         (length == std::string::npos ? 0 : std::stoul(lower.substr(length + 17)));
            }
            if (wanted != std::string::npos && data.size() >= wanted) {
                return true;
            }
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0) {
                continue;
            }
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return false;
            }
            data.append(buffer, static_cast<std::size_t>(got));
        }
        return false;
    }

    Script m_script;
    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_heads;
    std::thread m_thread;
};

} // namespace vesko::deploy::test
