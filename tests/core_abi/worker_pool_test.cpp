/*
 * Checks that the pool starts more tasks when the running ones block, and that shutdown() abandons
 * what is still queued. A submitted task is a pair of functions, one to run and one called if it
 * is abandoned.
 */
#include "abi/worker_pool.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <latch>
#include <thread>

using vesko::core::WorkerPool;

namespace {

TEST(WorkerPoolTest, BlockedTasksDoNotStarveLaterOnes)
{
    // Each task waits for all the others to start: only a pool that grows can finish.
    constexpr int kTasks = 6;
    WorkerPool pool(2, 16);
    std::latch allStarted(kTasks);
    std::atomic<int> finished{0};
    for (int i = 0; i < kTasks; ++i) {
        ASSERT_TRUE(pool.submit({[&] {
                                     allStarted.count_down();
                                     allStarted.wait();
                                     ++finished;
                                 },
                                 {}}));
    }
    // The wait is bounded, so a pool that does not grow shows up as a count below 6.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (finished.load() < kTasks && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(finished.load(), kTasks);
    pool.shutdown(std::chrono::seconds(5));
}

TEST(WorkerPoolTest, ShutdownAbandonsQueuedTasksAndRefusesNewOnes)
{
    WorkerPool pool(1, 1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> ran{0};
    std::atomic<int> abandoned{0};
    std::promise<void> started;
    ASSERT_TRUE(pool.submit({[released, &ran, &started] {
                                 started.set_value();
                                 released.wait();
                                 ++ran;
                             },
                             [&abandoned] { ++abandoned; }}));
    // The first task keeps the pool's single thread busy, so this one stays queued.
    ASSERT_TRUE(pool.submit({[&ran] { ++ran; }, [&abandoned] { ++abandoned; }}));
    started.get_future().wait();

    // shutdown() waits for the running task, so another thread has to release it. The 100 ms let
    // shutdown() abandon the queued task first: one ran, one was abandoned.
    std::thread releaser([&release] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        release.set_value();
    });
    pool.shutdown(std::chrono::seconds(5));
    releaser.join();

    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(abandoned.load(), 1);
    EXPECT_FALSE(pool.submit({[] {}, {}}));
}

} // namespace
