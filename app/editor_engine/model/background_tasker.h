#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QtGlobal>
#include <condition_variable>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace mirt::engine {

// Runs one pure function over copies of its requests on a worker thread of its own (started at
// the first request) and answers on the thread that owns it, through its event loop. One
// request runs at a time. Only the newest request matters: a request made while another runs
// replaces any request still waiting, and an answer that arrives after a newer request was
// made, or after `close`, is dropped.
//
// Requests and answers cross threads only through a mutex-guarded channel; the worker then
// writes one byte to a pipe that a socket notifier watches on the owner's thread. The worker
// never touches a Qt object, so every hand-over is a standard synchronisation that
// ThreadSanitizer can see (Qt's own thread pool and event queue lock with primitives it cannot).
template <typename Request, typename Answer> class BackgroundTasker final {
public:
    using Work = std::function<Answer(const Request&)>;
    using Callback = std::function<void(Answer)>;

    explicit BackgroundTasker(Work work) : m_work(std::move(work)) {}
    BackgroundTasker(const BackgroundTasker&) = delete;
    BackgroundTasker& operator=(const BackgroundTasker&) = delete;
    // Stops the worker; a request already running (at most one) is waited for. The owner may
    // be destroyed from inside an answer's callback.
    ~BackgroundTasker()
    {
        close();
        m_alive.reset();
        if (m_thread.joinable()) {
            {
                const std::lock_guard<std::mutex> lock(m_channel->mutex);
                m_channel->stop = true;
            }
            m_channel->wake.notify_one();
            m_thread.join();
        }
    }

    void run(Request request, Callback callback)
    {
        if (m_closed)
            return;
        ++m_generation;
        Pending next{std::move(request), std::move(callback), m_generation};
        if (m_running) {
            m_pending = std::move(next);
            return;
        }
        start(std::move(next));
    }

    // Abandons the waiting request and drops every answer still on its way.
    void close()
    {
        m_closed = true;
        m_pending.reset();
        if (!m_notifier)
            return;
        m_notifier->setEnabled(false);
        if (m_delivering) {
            // Called from the notifier's own signal: it goes once that signal has returned.
            m_notifier.release()->deleteLater();
        } else {
            m_notifier.reset();
        }
    }

    [[nodiscard]] bool isClosed() const { return m_closed; }
    // A request is running or waiting.
    [[nodiscard]] bool isBusy() const { return !m_closed && (m_running || m_pending.has_value()); }

private:
    struct Pending {
        Request request;
        Callback callback;
        quint64 generation = 0;
    };
    // What the owner and the worker share; every field but the pipe is guarded by the mutex.
    struct Channel {
        std::mutex mutex;
        std::condition_variable wake;
        std::optional<Request> request;
        std::optional<Answer> answer;
        bool stop = false;
        int readFd = -1;
        int writeFd = -1;

        ~Channel()
        {
            if (readFd >= 0)
                ::close(readFd);
            if (writeFd >= 0)
                ::close(writeFd);
        }
    };

    static Answer runSafely(const Work& work, const Request& request)
    {
        try {
            return work(request);
        } catch (const std::exception& error) {
            qWarning("background task failed: %s", error.what());
            return Answer{};
        }
    }

    static void serve(const std::shared_ptr<Channel>& channel, const Work& work)
    {
        for (;;) {
            std::optional<Request> request;
            {
                std::unique_lock<std::mutex> lock(channel->mutex);
                channel->wake.wait(lock, [&] { return channel->stop || channel->request; });
                if (channel->stop)
                    return;
                request = std::move(channel->request);
                channel->request.reset();
            }
            Answer answer = runSafely(work, *request);
            request.reset();
            {
                const std::lock_guard<std::mutex> lock(channel->mutex);
                channel->answer = std::move(answer);
            }
            const char byte = 1;
            while (::write(channel->writeFd, &byte, 1) < 0 && errno == EINTR) {
            }
        }
    }

    bool startWorker()
    {
        int fds[2];
        if (::pipe(fds) != 0) {
            qWarning("background worker: no pipe for answers");
            return false;
        }
        for (const int fd : fds) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        m_channel->readFd = fds[0];
        m_channel->writeFd = fds[1];
        m_notifier = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { onAnswerReady(); });
        m_thread = std::thread(&BackgroundTasker::serve, m_channel, m_work);
        return true;
    }

    void start(Pending next)
    {
        if (!m_thread.joinable() && !startWorker())
            return;
        m_running = true;
        m_runningCallback = std::move(next.callback);
        m_runningGeneration = next.generation;
        {
            const std::lock_guard<std::mutex> lock(m_channel->mutex);
            m_channel->request = std::move(next.request);
        }
        m_channel->wake.notify_one();
    }

    void onAnswerReady()
    {
        char bytes[64];
        while (::read(m_channel->readFd, bytes, sizeof bytes) > 0) {
        }
        std::optional<Answer> answer;
        {
            const std::lock_guard<std::mutex> lock(m_channel->mutex);
            answer = std::move(m_channel->answer);
            m_channel->answer.reset();
        }
        if (answer)
            finish(std::move(*answer));
    }

    void finish(Answer answer)
    {
        const Callback callback = std::move(m_runningCallback);
        m_runningCallback = nullptr;
        m_running = false;
        if (!m_closed && m_runningGeneration == m_generation) {
            const std::weak_ptr<bool> alive = m_alive;
            m_delivering = true;
            callback(std::move(answer));
            if (alive.expired())
                return;
            m_delivering = false;
        }
        if (!m_closed && !m_running && m_pending) {
            Pending waiting = std::move(*m_pending);
            m_pending.reset();
            start(std::move(waiting));
        }
    }

    Work m_work;
    std::shared_ptr<Channel> m_channel = std::make_shared<Channel>();
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::thread m_thread;
    std::optional<Pending> m_pending;
    Callback m_runningCallback;
    quint64 m_runningGeneration = 0;
    quint64 m_generation = 0;
    bool m_running = false;
    bool m_closed = false;
    bool m_delivering = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::engine
