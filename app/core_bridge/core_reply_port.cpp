/*
 * Turns the first message on a port into the result of one call. The port's callback and the
 * CoreReplyPort share a State, so the reply may come before or after someone starts waiting. An
 * early message is stored and picked up by onReply or await_ready; otherwise the stored handler or
 * coroutine is continued when it arrives.
 */
#include "core_bridge/core_reply_port.h"

#include <optional>
#include <utility>

namespace mirt::core_bridge {

struct CoreReplyPort::State {
    int64_t port = 0;
    std::optional<platform::PortMessage> message;
    std::coroutine_handle<> waiter;
    std::function<void(const platform::PortMessage&)> handler;
};

CoreReplyPort::CoreReplyPort() : m_state(std::make_shared<State>())
{
    // The handler keeps the state alive until the port closes with the first message.
    m_state->port = platform::PortRegistry::instance().open(
        [state = m_state](const platform::PortMessage& message) {
            if (state->message) {
                return;
            }
            // The message is stored before anything continues, because await_resume reads it from
            // the state.
            state->message = message;
            platform::PortRegistry::instance().close(state->port);
            // Emptying the slot before the call ensures that the handler runs once. A handler
            // takes precedence over a waiting coroutine.
            if (auto handler = std::exchange(state->handler, {})) {
                handler(*state->message);
            } else if (auto waiter = std::exchange(state->waiter, {})) {
                waiter.resume();
            }
        });
}

int64_t CoreReplyPort::port() const noexcept
{
    return m_state->port;
}

void CoreReplyPort::close()
{
    platform::PortRegistry::instance().close(m_state->port);
}

void CoreReplyPort::onReply(std::function<void(const platform::PortMessage&)> handler)
{
    if (m_state->message) {
        handler(*m_state->message);
        return;
    }
    m_state->handler = std::move(handler);
}

bool CoreReplyPort::await_ready() const noexcept
{
    return m_state->message.has_value();
}

void CoreReplyPort::await_suspend(std::coroutine_handle<> waiter) noexcept
{
    m_state->waiter = waiter;
}

platform::PortMessage CoreReplyPort::await_resume()
{
    // The message is moved out, so a port can be awaited for its content only once.
    return std::move(*m_state->message);
}

} // namespace mirt::core_bridge
