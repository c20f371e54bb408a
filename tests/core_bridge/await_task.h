#pragma once
// Runs the GUI event loop until a task finishes, for tests of code written as coroutines.

#include <QEventLoop>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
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
