#pragma once

#include <coroutine>
#include <functional>
#include <optional>
#include <utility>

namespace mirt::preview {

// co_await of an operation that reports through a callback (a page script's result, a clock's
// timer). `start` receives the completion, which must be called exactly once on the GUI thread;
// a completion that is never called leaves the coroutine suspended.
template <class T> class CallbackAwaiter final {
public:
    using Start = std::function<void(std::function<void(T)>)>;

    explicit CallbackAwaiter(Start start) : m_start(std::move(start)) {}

    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_start([this, handle](T value) {
            m_value.emplace(std::move(value));
            handle.resume();
        });
    }
    T await_resume() { return std::move(*m_value); }

private:
    Start m_start;
    std::optional<T> m_value;
};

} // namespace mirt::preview
