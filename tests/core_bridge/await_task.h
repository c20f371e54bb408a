#pragma once
// Runs the GUI event loop until a task finishes, for tests of code written as coroutines.

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <type_traits>

namespace mirt::testing {

// Answers the task's result or rethrows its failure (QCoro's own waitFor never returns when
// the task fails).
template <class T> T await(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool finished = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr failure;
    auto runner = [](QCoro::Task<T> inner, QEventLoop& loop, bool& finished, auto& result,
                     std::exception_ptr& failure) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await inner;
                result = true;
            } else {
                result = co_await inner;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        loop.quit();
    };
    auto running = runner(std::move(task), loop, finished, result, failure);
    if (!finished) {
        loop.exec();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*result);
    }
}

// The failure of awaitWithin when the task has not finished in time.
class TaskNotFinished final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// As await, but a task that has not finished within `bound` fails the caller with
// TaskNotFinished instead of hanging it; the task runs on by itself. The bound only catches a
// call that never completes, so it is far longer than any call takes.
template <class T> T awaitWithin(QCoro::Task<T> task, std::chrono::milliseconds bound)
{
    struct State {
        QEventLoop loop;
        bool finished = false;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
        std::exception_ptr failure;
    };
    // Shared with the runner, which may outlive this call when the task does not finish.
    auto state = std::make_shared<State>();
    auto runner = [](QCoro::Task<T> inner, std::shared_ptr<State> shared) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await inner;
                shared->result = true;
            } else {
                shared->result = co_await inner;
            }
        } catch (...) {
            shared->failure = std::current_exception();
        }
        shared->finished = true;
        shared->loop.quit();
    };
    auto running = runner(std::move(task), state);
    if (!state->finished) {
        QTimer::singleShot(bound, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    if (!state->finished) {
        throw TaskNotFinished("the call did not complete");
    }
    if (state->failure) {
        std::rethrow_exception(state->failure);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*state->result);
    }
}

// The text of the task's failure; empty when it succeeded.
template <class T> QString failureText(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace mirt::testing
