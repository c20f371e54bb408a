#pragma once
// The threads that run asynchronous and streaming operations.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vesko::core {

// A pool that keeps a few threads and adds one whenever a task arrives while none is idle, up
// to a cap: an operation blocked on an application callback (which may itself call the core)
// must never starve the operations that callback waits for.
class WorkerPool final {
public:
    // run: does the work. abandon: answers the caller when the pool shuts down first.
    struct Task {
        std::function<void()> run;
        std::function<void()> abandon;
    };

    WorkerPool(size_t minThreads, size_t maxThreads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False once shut down; the task is then not run (the caller answers it).
    [[nodiscard]] bool submit(Task task);

    // Stops taking tasks, abandons those not started, and waits up to `grace` for running ones;
    // threads still busy after that are left to finish on their own (the process is ending).
    void shutdown(std::chrono::milliseconds grace);

private:
    void spawnLocked();
    void workerLoop();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_exited;
    std::deque<Task> m_tasks;
    std::vector<std::thread> m_threads;
    size_t m_maxThreads;
    size_t m_idle = 0;
    size_t m_running = 0; // threads inside workerLoop
    bool m_stopping = false;
};

} // namespace vesko::core
