#pragma once

#include "platform/ports.h"

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

namespace mirt::core_bridge {

// A one-shot receive port for the reply of one asynchronous call: the first message completes
// it and closes the port. co_await it for the message, or give it a handler. GUI thread only.
class CoreReplyPort final {
public:
    CoreReplyPort();

    [[nodiscard]] int64_t port() const noexcept;
    // Gives up before the reply came (the call was never dispatched).
    void close();
    // Runs the handler with the reply instead of resuming a coroutine.
    void onReply(std::function<void(const platform::PortMessage&)> handler);

    [[nodiscard]] bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> waiter) noexcept;
    [[nodiscard]] platform::PortMessage await_resume();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace mirt::core_bridge
