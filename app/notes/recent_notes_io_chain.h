#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <type_traits>

namespace mirt::notes {

// The one serial worker behind every recent-notes store of the process. Actions run on a
// worker thread one at a time, in the order they were queued, each after the previous one
// ended (succeeded or failed); the result or the failure comes back to the awaiting thread.
class RecentNotesIoChain final {
public:
    RecentNotesIoChain() = delete;

    template <class Action> static QCoro::Task<std::invoke_result_t<Action>> run(Action action)
    {
        using Result = std::invoke_result_t<Action>;
        static_assert(!std::is_void_v<Result>, "an action answers a value");
        struct Outcome {
            std::optional<Result> value;
            std::exception_ptr error;
        };
        QFuture<Outcome> done = QtConcurrent::run(&worker(), [action = std::move(action)] {
            Outcome outcome;
            try {
                outcome.value.emplace(action());
            } catch (...) {
                outcome.error = std::current_exception();
            }
            return outcome;
        });
        Outcome outcome = co_await std::move(done);
        if (outcome.error) {
            std::rethrow_exception(outcome.error);
        }
        co_return std::move(*outcome.value);
    }

    // Completes once every action queued before the call has ended.
    static QCoro::Task<void> waitForPendingIo();

private:
    static QThreadPool& worker();
};

} // namespace mirt::notes
