#pragma once
// The operations vesko-call knows: name, arguments, example -> (JSON arguments -> call -> JSON
// result). Adding an operation is one entry in driver_operations.cpp:
//     {"noteCount", {}, "", true, [](Api& api, const Args&, const Emit&) -> Result {
//          co_return noteCountToJson(co_await api.noteCount());
//      }},
// A stream forwards its events with forwardStream (one JSON line each) and returns null.

#include "core_bridge/core_lib_api.h"
#include "driver_arguments.h"
#include "platform/event_stream.h"

#include <coroutine>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string_view>
#include <vector>

namespace vesko_call {

using Api = mirt::core_bridge::CoreLibApi;
using Args = DriverArguments;
// Prints one stream event.
using Emit = std::function<void(const Json& event)>;
using Result = QCoro::Task<Json>;

// One operation of the driver.
struct DriverOperation {
    std::string_view name;
    // Every argument key it reads; any other key is refused before the core is called.
    std::vector<DriverParameter> parameters;
    // A JSON object of arguments for the help text; empty when it takes none.
    std::string_view example;
    // Works on a documents root, so it needs --documents.
    bool needsDocuments = true;
    std::function<Result(Api& api, const Args& args, const Emit& print)> run;
};

[[nodiscard]] const std::vector<DriverOperation>& driverOperations();
[[nodiscard]] const DriverOperation* findDriverOperation(std::string_view name);

namespace detail {

// Resumes its awaiter when the stream ends; rethrows the stream's error.
class StreamEnd final {
public:
    struct State {
        bool ended = false;
        std::optional<mirt::platform::StreamError> error;
        std::coroutine_handle<> waiter;
    };

    explicit StreamEnd(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    [[nodiscard]] bool await_ready() const noexcept { return m_state->ended; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
    void await_resume() const
    {
        if (m_state->error) {
            m_state->error->rethrow();
        }
    }

    static void finish(const std::shared_ptr<State>& state)
    {
        state->ended = true;
        if (auto waiter = std::exchange(state->waiter, {})) {
            waiter.resume();
        }
    }

private:
    std::shared_ptr<State> m_state;
};

} // namespace detail

// Prints every event of the stream and finishes when it ends (with its error, if any).
template <class T>
QCoro::Task<void> forwardStream(mirt::platform::EventStream<T> stream,
                                std::function<Json(const T&)> toJson, Emit print)
{
    auto state = std::make_shared<detail::StreamEnd::State>();
    stream.listen(
        nullptr, [toJson, print](const T& event) { print(toJson(event)); },
        [state](const mirt::platform::StreamError& error) {
            state->error = error;
            detail::StreamEnd::finish(state);
        },
        [state] { detail::StreamEnd::finish(state); });
    co_await detail::StreamEnd(state);
}

} // namespace vesko_call
