#pragma once

#include "localapi/http_request.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vesko::localapi {

// One answer of a loopback server; the server adds the status line, length and common headers.
struct ServerReply {
    int status = 200;
    std::string contentType;
    std::string body;
    std::string extraHeaders; // whole "Name: value\r\n" lines
    bool omitBody = false;    // a HEAD request: the length of the body, not the body
};

struct ServerLimits {
    // From the connection to the end of the request's head.
    std::chrono::milliseconds headDeadline{2000};
    // From the end of the head to the last byte of the answer: body, handler and reply.
    std::chrono::milliseconds requestDeadline{10000};
    // Requests past their head check being served at once; more are answered 503.
    int maxWorkers = 16;
    // Connections still sending their head; past it a newcomer ends the oldest one's wait
    // (answered 503), so connections that never send their request cannot shut others out.
    int maxWaiting = 64;
};

// The HTTP/1.1 server of the core's loopback services (local API, site preview): 127.0.0.1 at
// a port the system picks, one request per connection, a Host of 127.0.0.1 or localhost with
// that port. One thread reads every head without blocking, so a client that sends nothing
// holds no worker; a head that passes the check gets a worker of its own for its body and
// answer. Every connection is answered: overflow and late heads get 503 and 408, and the
// server reads what the client still sends after its answer before closing (unless so many
// connections are open that the oldest answered one must give way to a new one).
class LoopbackHttpServer final {
public:
    // Runs on the reading thread for each complete head (Host already checked), before any
    // worker is taken or any body read; an answer ends the exchange there. Must be quick.
    using HeadCheck = std::function<std::optional<ServerReply>(const HttpRequest& head)>;
    // Runs on a worker with the whole request.
    using Handler = std::function<ServerReply(const HttpRequest& request)>;
    // Shapes the answers the server makes itself (400, 403, 408, 413, 500, 503).
    using ErrorReply = std::function<ServerReply(int status, const std::string& message)>;
    // Told of every answered request: method and path ("?" when the head was unreadable).
    using Observer = std::function<void(const std::string&, const std::string&, int)>;

    struct Callbacks {
        HeadCheck check;
        Handler handler;
        ErrorReply error;
        Observer observer;
    };

    // Listens at once; throws std::runtime_error when it cannot.
    LoopbackHttpServer(Callbacks callbacks, ServerLimits limits);
    // Stops accepting, waits for the requests in flight and closes the port.
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    [[nodiscard]] std::uint16_t port() const { return m_port; }

    [[nodiscard]] static const char* reason(int status);

private:
    struct Connection;

    void run();
    void readHead(Connection& connection);
    // Ends the wait of the oldest connection still sending its head (after one last read), so
    // that a newcomer takes its place; false when there is none but the newest.
    bool evictOldestHead(std::list<Connection>& connections);
    // Closes the oldest answered connection still being drained; false when there is none.
    static bool closeOldestDraining(std::list<Connection>& connections);
    void answerHere(Connection& connection, const ServerReply& reply);
    void serve(int client, std::string received, HttpRequest head, std::size_t bodyStart,
               std::size_t bodyLength);
    void handBack(int client);
    void notify(const std::string& method, const std::string& path, int status) const;
    [[nodiscard]] std::string encode(const ServerReply& reply) const;

    Callbacks m_callbacks;
    ServerLimits m_limits;
    int m_listener = -1;
    int m_wake = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_workersDone;
    int m_workers = 0;
    bool m_reading = true;             // the reading thread still takes handed-back connections
    std::vector<int> m_handedBack;     // answered by a worker, to be drained and closed
    std::thread m_thread;
};

} // namespace vesko::localapi
