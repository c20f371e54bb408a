/*
 * Serves HTTP/1.1 on loopback with one reading thread and a bounded number of detached workers.
 * The poll loop in run owns the connection list: a connection starts in Head and then either gets
 * its answer there (Writing, then Draining) or has its socket moved to a worker in serve. The
 * worker reads the body, calls the handler, sends the answer and returns the socket through
 * m_handedBack, waking the loop to drain and close it. m_mutex guards m_workers, m_handedBack and
 * m_reading; the Connection objects belong to the reading thread and need no lock.
 */
#include "localapi/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <stdexcept>
#include <system_error>

namespace vesko::localapi {

namespace {

using Clock = std::chrono::steady_clock;

// An answer the reading thread writes itself must leave within this time, and what the client
// sends after any answer is read for at most this long before the connection is closed.
constexpr auto kClosingTime = std::chrono::seconds(2);
// Connections being answered or drained by the reading thread; past this and the waiting
// heads, new connections stay in the listen queue until some close.
constexpr std::size_t kMaxClosing = 256;
constexpr int kListenBacklog = 128;
constexpr int kAcceptsPerTurn = 64;
// Longest single poll in a worker, and so the time a worker waiting on its client may take to
// notice m_stopping.
constexpr int kWorkerPollMs = 100;

// Time left as a poll timeout, held to 0..1000: a deadline 5 s away gives 1000 and the calling
// loop works out the rest anew, one already past gives 0. Negative values must not reach poll,
// which would take them as no limit.
int millisUntil(Clock::time_point deadline, Clock::time_point now)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 1000));
}

void closeQuietly(int fd)
{
    if (fd >= 0) {
        ::close(fd);
    }
}

} // namespace

// One socket as the reading thread sees it. The deadline changes meaning with the stage: the end
// of the head in Head, the end of the answer in Writing, the end of reading what the client still
// sends in Draining. Done marks the entry for the sweep in run, since entries change stage while
// the list is being walked.
struct LoopbackHttpServer::Connection {
    enum class Stage { Head, Writing, Draining, Done };
    int fd = -1;
    Stage stage = Stage::Head;
    std::string received; // the head so far
    std::string out;      // the answer being written
    std::size_t sent = 0;
    Clock::time_point deadline;
};

// A status not listed here goes out with the text for 500, so a new one needs its own case.
const char* LoopbackHttpServer::reason(int status)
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

LoopbackHttpServer::LoopbackHttpServer(Callbacks callbacks, ServerLimits limits)
    : m_callbacks(std::move(callbacks)), m_limits(limits)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener < 0) {
        throw std::runtime_error(std::string("cannot open a socket: ") + std::strerror(errno));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, kListenBacklog) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const std::string why = std::strerror(errno);
        ::close(m_listener);
        throw std::runtime_error("cannot listen on 127.0.0.1: " + why);
    }
    m_port = ntohs(address.sin_port);
    // Lets workers and the destructor end the loop's poll early. Non-blocking, so reading it
    // cannot hold up the loop.
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        const std::string why = std::strerror(errno);
        ::close(m_listener);
        throw std::runtime_error("cannot start the server: " + why);
    }
    m_thread = std::thread([this] { run(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_stopping.store(true);
    const std::uint64_t one = 1;
    (void)::write(m_wake, &one, sizeof one);
    if (m_thread.joinable()) {
        m_thread.join();
    }
    {
        // Workers notice the stop within one poll interval unless their handler is running.
        std::unique_lock lock(m_mutex);
        // Workers are detached and cannot be joined, so the count stands in for that. Until it is
        // zero they may still use m_wake and the callbacks, which is why the descriptors are
        // closed after this.
        m_workersDone.wait(lock, [this] { return m_workers == 0; });
    }
    ::close(m_listener);
    ::close(m_wake);
}

void LoopbackHttpServer::notify(const std::string& method, const std::string& path,
                                int status) const
{
    // Called from the reading thread and from workers, so an observer must bear concurrent calls.
    if (m_callbacks.observer) {
        m_callbacks.observer(method, path, status);
    }
}

std::string LoopbackHttpServer::encode(const ServerReply& reply) const
{
    // extraHeaders goes in as it stands. "Connection: close" is a promise the rest of the class
    // keeps: no code here looks for a second request on a connection.
    std::string bytes = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                        "\r\nContent-Type: " +
                        (reply.contentType.empty() ? std::string("text/plain; charset=utf-8")
                                                   : reply.contentType) +
                        "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                        "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n" +
                        reply.extraHeaders + "Connection: close\r\n\r\n";
    if (!reply.omitBody) {
        bytes += reply.body;
    }
    return bytes;
}

void LoopbackHttpServer::run()
{
    // A turn takes in sockets from workers, polls, moves each connection on by its stage, sweeps
    // out the finished ones and then accepts new ones. Accepting comes last so that the list still
    // matches polled while the events are read, and so that the sweep has freed places first.
    std::list<Connection> connections;
    std::size_t waiting = 0;
    const std::size_t maxConnections = static_cast<std::size_t>(m_limits.maxWaiting) + kMaxClosing;
    std::vector<pollfd> polled;
    while (!m_stopping.load()) {
        {
            std::lock_guard lock(m_mutex);
            for (const int fd : m_handedBack) {
                Connection& drained = connections.emplace_back();
                drained.fd = fd;
                drained.stage = Connection::Stage::Draining;
                drained.deadline = Clock::now() + kClosingTime;
            }
            m_handedBack.clear();
        }

        Clock::time_point now = Clock::now();
        int timeout = 1000;
        polled.assign({pollfd{m_wake, POLLIN, 0}});
        const bool accepting =
            connections.size() < maxConnections ||
            std::any_of(connections.begin(), connections.end(), [](const Connection& c) {
                return c.stage == Connection::Stage::Draining;
            });
        // poll skips a negative descriptor, so slot 1 stays in place and connections begin at
        // index 2 either way.
        polled.push_back(pollfd{accepting ? m_listener : -1, POLLIN, 0});
        for (const Connection& c : connections) {
            polled.push_back(
                pollfd{c.fd, static_cast<short>(c.stage == Connection::Stage::Writing ? POLLOUT
                                                                                       : POLLIN),
                       0});
            timeout = std::min(timeout, millisUntil(c.deadline, now));
        }
        if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) {
            break;
        }
        // Reading sets the counter back to 0; left alone, it would make each later poll return at
        // once.
        if ((polled[0].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            (void)::read(m_wake, &count, sizeof count);
        }

        now = Clock::now();
        std::size_t index = 2;
        for (Connection& c : connections) {
            const short events = polled[index++].revents;
            // Errors and hang-ups are reported without being asked for; the next recv or send
            // finds out what happened.
            const bool ready = events != 0;
            switch (c.stage) {
            case Connection::Stage::Head:
                if (ready) {
                    readHead(c);
                }
                // Looked at after the read, so a head completed just in time is still served.
                // answerHere sets a new deadline, which keeps the 408 from being cut off by the
                // test below the switch.
                if (c.stage == Connection::Stage::Head && now >= c.deadline) {
                    notify("?", "?", 408);
                    answerHere(c, m_callbacks.error(408, "request not received in time"));
                }
                break;
            case Connection::Stage::Writing:
                if (ready) {
                    // The reply is ignored in this stage; sending goes on from c.sent.
                    answerHere(c, {});
                }
                break;
            case Connection::Stage::Draining:
                if (ready) {
                    // A few reads a turn, so a client that keeps sending cannot hold this
                    // thread; its deadline ends it.
                    char sink[16 * 1024];
                    for (int reads = 0; reads < 4; ++reads) {
                        const ssize_t n = ::recv(c.fd, sink, sizeof sink, 0);
                        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK &&
                                       errno != EINTR)) {
                            c.stage = Connection::Stage::Done;
                        }
                        if (n <= 0) {
                            break;
                        }
                    }
                }
                break;
            case Connection::Stage::Done:
                break;
            }
            if (c.stage != Connection::Stage::Head && now >= c.deadline) {
                c.stage = Connection::Stage::Done;
            }
        }
        waiting = 0;
        for (auto it = connections.begin(); it != connections.end();) {
            if (it->stage == Connection::Stage::Done) {
                closeQuietly(it->fd);
                it = connections.erase(it);
            } else {
                waiting += it->stage == Connection::Stage::Head ? 1 : 0;
                ++it;
            }
        }

        if (!accepting || (polled[1].revents & POLLIN) == 0) {
            continue;
        }
        // A bounded number a turn: a client that reconnects as fast as it is answered must not
        // keep this loop from the heads already waiting.
        for (int accepted = 0; accepted < kAcceptsPerTurn; ++accepted) {
            // Answered connections only wait for the client to finish: the oldest gives way.
            if (connections.size() >= maxConnections && !closeOldestDraining(connections)) {
                break;
            }
            const int client =
                ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0) {
                break;
            }
            Connection& c = connections.emplace_back();
            c.fd = client;
            // Every place is taken by a head still coming: the oldest of them loses its place,
            // not the newcomer. A client that holds connections open without sending its
            // request (or keeps opening new ones) thus cannot shut out one that sends it at
            // once, as a token holder on loopback does.
            if (waiting >= static_cast<std::size_t>(m_limits.maxWaiting) &&
                !evictOldestHead(connections)) {
                // Reached when there is no older head to evict, which takes a limit of 0: waiting
                // counts the heads before this one, so with a limit of 64 there is an oldest that
                // gives way.
                answerHere(c, m_callbacks.error(503, "too many requests at once; try again"));
                continue;
            }
            c.deadline = Clock::now() + m_limits.headDeadline;
            readHead(c); // the request often came with the connection
            // Counted anew, because eviction and the read above may both have moved connections
            // out of Head.
            waiting = static_cast<std::size_t>(
                std::count_if(connections.begin(), connections.end(), [](const Connection& h) {
                    return h.stage == Connection::Stage::Head;
                }));
        }
    }

    for (const Connection& c : connections) {
        closeQuietly(c.fd);
    }
    // Lowering m_reading and emptying m_handedBack under one lock leaves no gap: a worker that
    // comes later finds the flag down and closes its socket itself.
    std::lock_guard lock(m_mutex);
    m_reading = false;
    for (const int fd : m_handedBack) {
        ::close(fd);
    }
    m_handedBack.clear();
}

bool LoopbackHttpServer::evictOldestHead(std::list<Connection>& connections)
{
    // The list keeps the order of arrival; the newest (just accepted) is never the one.
    for (auto it = connections.begin(); it != connections.end() && std::next(it) != connections.end();
         ++it) {
        if (it->stage != Connection::Stage::Head) {
            continue;
        }
        readHead(*it); // what arrived meanwhile still counts
        if (it->stage == Connection::Stage::Head) {
            notify("?", "?", 503);
            answerHere(*it, m_callbacks.error(503, "too many requests at once; try again"));
        }
        return true;
    }
    return false;
}

bool LoopbackHttpServer::closeOldestDraining(std::list<Connection>& connections)
{
    const auto oldest =
        std::find_if(connections.begin(), connections.end(), [](const Connection& c) {
            return c.stage == Connection::Stage::Draining;
        });
    if (oldest == connections.end()) {
        return false;
    }
    closeQuietly(oldest->fd);
    connections.erase(oldest);
    return true;
}

void LoopbackHttpServer::readHead(Connection& c)
{
    // Reads until the socket is empty, then parses all of received from the start. NeedMore leaves
    // the connection in Head for a later turn; the other outcomes move it to an answer, a worker
    // or Done.
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            c.received.append(buffer, static_cast<std::size_t>(n));
            // The rest is left to the parser. Tested after the append, so received can pass the
            // limit by up to one buffer and may hold part of the body.
            if (c.received.size() > HttpRequestParser::kMaxHeaderBytes) {
                break;
            }
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            c.stage = Connection::Stage::Done; // gone before its request was complete
            return;
        }
        if (errno != EINTR) {
            break;
        }
    }

    HttpRequest head;
    std::size_t bodyStart = 0;
    std::size_t bodyLength = 0;
    switch (HttpRequestParser::parseHead(c.received, head, bodyStart, bodyLength)) {
    case HttpRequestParser::State::NeedMore:
        return;
    case HttpRequestParser::State::Bad:
        notify("?", "?", 400);
        answerHere(c, m_callbacks.error(400, "malformed request"));
        return;
    case HttpRequestParser::State::TooLarge:
        notify("?", "?", 413);
        answerHere(c, m_callbacks.error(413, "request too large"));
        return;
    case HttpRequestParser::State::Done:
        break;
    }

    // A page elsewhere that resolves its own name to 127.0.0.1 still sends its own Host.
    const std::string port = ":" + std::to_string(m_port);
    const std::string host = head.header("host").value_or("");
    std::optional<ServerReply> early;
    // The port has to match as well: on port 8123, "localhost:8123" passes and "localhost" alone
    // gets 403 before the check callback is asked.
    if (host != "127.0.0.1" + port && host != "localhost" + port) {
        early = m_callbacks.error(403, "requests must be addressed to 127.0.0.1" + port);
    } else if (m_callbacks.check) {
        early = m_callbacks.check(head);
    }
    if (!early) {
        // Held over both the start and the count: a worker lowers m_workers under this lock, so
        // even a very quick one cannot do so before it was raised.
        std::lock_guard lock(m_mutex);
        if (m_workers < m_limits.maxWorkers) {
            try {
                // The worker gets copies of received and head, because this Connection is erased
                // while it runs.
                std::thread(&LoopbackHttpServer::serve, this, c.fd, c.received, head, bodyStart,
                            bodyLength)
                    .detach();
                ++m_workers;
                // The worker owns the socket from here, and -1 keeps the sweep from closing it. If
                // the thread could not start, this is not reached and the connection still has its
                // socket for the 503.
                c.fd = -1;
                c.stage = Connection::Stage::Done;
                return;
            } catch (const std::system_error&) {
                // No thread to be had: the client is told to come back, like any overflow.
            }
        }
        early = m_callbacks.error(503, "too many requests at once; try again");
    }
    early->omitBody = early->omitBody || head.method == "HEAD";
    notify(head.method, head.path, early->status);
    answerHere(c, *early);
}

void LoopbackHttpServer::answerHere(Connection& c, const ServerReply& reply)
{
    // Begins an answer or goes on with one. A socket that takes all the bytes gets to Draining
    // within one call; otherwise the stage stays Writing and run calls again on POLLOUT.
    if (c.stage != Connection::Stage::Writing) {
        c.out = encode(reply);
        c.sent = 0;
        c.stage = Connection::Stage::Writing;
        c.deadline = Clock::now() + kClosingTime;
    }
    while (c.sent < c.out.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error here instead of a SIGPIPE, which would
        // end the process by default.
        const ssize_t n =
            ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (n > 0) {
            c.sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return; // the rest when the socket can take it
        } else {
            c.stage = Connection::Stage::Done;
            return;
        }
    }
    // Closing with the client's request still unread would reset the connection and could
    // destroy the answer before the client reads it: end our side, then read until it ends.
    ::shutdown(c.fd, SHUT_WR);
    c.out.clear();
    c.stage = Connection::Stage::Draining;
    c.deadline = Clock::now() + kClosingTime;
}

void LoopbackHttpServer::serve(int client, std::string received, HttpRequest head,
                               std::size_t bodyStart, std::size_t bodyLength)
{
    // The worker owns the socket until it closes it or hands it back, and both ways out lower
    // m_workers once, which the destructor waits for.
    const auto deadline = Clock::now() + m_limits.requestDeadline;
    ServerReply reply;
    bool complete = true;
    while (received.size() < bodyStart + bodyLength) {
        const auto now = Clock::now();
        if (m_stopping.load() || now >= deadline) {
            complete = false;
            break;
        }
        pollfd readable{client, POLLIN, 0};
        if (::poll(&readable, 1, std::min(millisUntil(deadline, now), kWorkerPollMs)) < 0 &&
            errno != EINTR) {
            complete = false;
            break;
        }
        if (readable.revents == 0) {
            continue;
        }
        char buffer[16 * 1024];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            ::close(client); // gone: nobody to answer
            std::lock_guard lock(m_mutex);
            --m_workers;
            m_workersDone.notify_all();
            return;
        }
        if (n > 0) {
            received.append(buffer, static_cast<std::size_t>(n));
        }
    }
    if (complete) {
        head.body = received.substr(bodyStart, bodyLength);
        try {
            // Nothing interrupts a running handler; after it, time is looked at again just for
            // sending.
            reply = m_callbacks.handler(head);
        } catch (const std::exception& failure) {
            reply = m_callbacks.error(500, failure.what());
        }
    } else {
        reply = m_callbacks.error(408, "request not received in time");
    }
    reply.omitBody = reply.omitBody || head.method == "HEAD";
    notify(head.method, head.path, reply.status);

    // A handler that ran long still gets its answer out, within a short grace.
    const std::string bytes = encode(reply);
    // With 10 s allowed, a handler done after 3 s leaves 7 s for sending; one done after 12 s
    // leaves 2 s.
    const auto sendBy = std::max(deadline, Clock::now() + kClosingTime);
    std::size_t sent = 0;
    while (sent < bytes.size() && !m_stopping.load()) {
        const auto now = Clock::now();
        if (now >= sendBy) {
            break;
        }
        const ssize_t n = ::send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            break;
        }
        pollfd writable{client, POLLOUT, 0};
        (void)::poll(&writable, 1, std::min(millisUntil(sendBy, now), kWorkerPollMs));
    }
    ::shutdown(client, SHUT_WR);
    // Done before the count goes down: until then the destructor waits and m_wake is still open.
    handBack(client);
    std::lock_guard lock(m_mutex);
    --m_workers;
    // Notified under the lock, so the destructor cannot leave its wait and destroy m_workersDone
    // while this call runs.
    m_workersDone.notify_all();
}

void LoopbackHttpServer::handBack(int client)
{
    // Lets the reading thread do the draining, so that a slow client does not hold a worker.
    std::lock_guard lock(m_mutex);
    if (!m_reading) {
        ::close(client);
        return;
    }
    m_handedBack.push_back(client);
    const std::uint64_t one = 1;
    (void)::write(m_wake, &one, sizeof one);
}

} // namespace vesko::localapi
