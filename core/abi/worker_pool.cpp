/*
 * Runs queued tasks on threads that are added on demand up to a cap. submit queues a task and
 * wakes a worker, workerLoop takes tasks in order, and shutdown empties the queue and waits for
 * the workers. The queue, the thread list and the counters are guarded by m_mutex, which is
 * released while a task runs or is abandoned.
 */
#include "abi/worker_pool.h"

#include <QLoggingCategory>
#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcWorkerPool, "vesko.core.pool")

namespace vesko::core {

WorkerPool::WorkerPool(size_t minThreads, size_t maxThreads)
    : m_maxThreads(std::max<size_t>(maxThreads, 1))
{
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < std::min(minThreads, m_maxThreads); ++i) {
        spawnLocked();
    }
}

WorkerPool::~WorkerPool()
{
    shutdown(std::chrono::seconds(5));
}

void WorkerPool::spawnLocked()
{
    // Counted here and not in the new thread, so that shutdown cannot see zero while a thread has
    // yet to start.
    ++m_running;
    m_threads.emplace_back([this] { workerLoop(); });
}

bool WorkerPool::submit(Task task)
{
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
        return false;
    }
    m_tasks.push_back(std::move(task));
    // A notified worker counts as idle until it wakes, so idle workers are compared with queued
    // tasks: one idle and two queued adds a thread.
    if (m_idle < m_tasks.size() && m_threads.size() < m_maxThreads) {
        spawnLocked();
    }
    m_wake.notify_one();
    return true;
}

void WorkerPool::workerLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        --m_idle;
        if (m_stopping) {
            break;
        }
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        try {
            task.run();
        } catch (const std::exception& error) {
            // Tasks answer their own failures; one that still throws must not end the thread
            // (std::terminate) and with it the application. The task's reply guard, dropped
            // below, answers the caller if nothing did.
            qCCritical(lcWorkerPool) << "a task failed:" << error.what();
        } catch (...) {
            qCCritical(lcWorkerPool) << "a task failed with an unknown error";
        }
        // Destroys what the task captured before the mutex is taken again, so that this cleanup
        // does not run under the lock.
        task = {};
        lock.lock();
    }
    --m_running;
    m_exited.notify_all();
}

void WorkerPool::shutdown(std::chrono::milliseconds grace)
{
    std::deque<Task> abandoned;
    std::vector<std::thread> threads;
    {
        std::unique_lock lock(m_mutex);
        // Lets the destructor return at once after an earlier shutdown.
        if (m_stopping && m_threads.empty()) {
            return;
        }
        m_stopping = true;
        abandoned.swap(m_tasks);
        m_wake.notify_all();
    }
    for (Task& task : abandoned) {
        if (task.abandon) {
            task.abandon();
        }
    }
    std::unique_lock lock(m_mutex);
    const bool allExited = m_exited.wait_for(lock, grace, [this] { return m_running == 0; });
    threads.swap(m_threads);
    lock.unlock();
    for (std::thread& thread : threads) {
        // All loops have ended, so join waits only for the threads' last steps.
        if (allExited) {
            thread.join();
        } else {
            thread.detach();
        }
    }
}

} // namespace vesko::core
