#pragma once

#include <coroutine>
#include <utility>
#include <vector>

namespace mirt::testing {

// Holds fake core answers back: `co_await gate.wait()` suspends until the test calls open(),
// which resumes every coroutine waiting at that moment.
class Gate final {
public:
    Gate() = default;
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    struct Awaiter {
        Gate& gate;
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { gate.m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    [[nodiscard]] Awaiter wait() { return Awaiter{*this}; }

    void open()
    {
        for (std::coroutine_handle<> waiter : std::exchange(m_waiters, {})) {
            waiter.resume();
        }
    }

private:
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace mirt::testing
