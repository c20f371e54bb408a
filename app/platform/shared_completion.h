#pragma once

#include <QFuture>
#include <QPromise>
#include <exception>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace mirt::platform {

// The end of one piece of work that any number of callers may await, before or after it
// ended; carries the work's failure. Cheap to copy (all copies share the same end).
class SharedCompletion final {
public:
    SharedCompletion() : m_state(std::make_shared<State>())
    {
        m_state->promise.start();
        m_state->future = m_state->promise.future();
    }

    void finish(std::exception_ptr error = nullptr)
    {
        if (m_state->finished) {
            return;
        }
        m_state->finished = true;
        m_state->error = std::move(error);
        m_state->promise.finish();
    }

    [[nodiscard]] bool isFinished() const { return m_state->finished; }
    [[nodiscard]] bool sameAs(const SharedCompletion& other) const
    {
        return m_state == other.m_state;
    }

    // Completes when the work ended; rethrows its failure.
    [[nodiscard]] QCoro::Task<void> wait() const
    {
        auto state = m_state;
        if (!state->finished) {
            co_await state->future;
        }
        if (state->error) {
            std::rethrow_exception(state->error);
        }
    }
    // Completes when the work ended, whatever its outcome.
    [[nodiscard]] QCoro::Task<void> waitIgnoringFailure() const
    {
        auto state = m_state;
        if (!state->finished) {
            co_await state->future;
        }
    }

private:
    struct State {
        QPromise<void> promise;
        QFuture<void> future;
        bool finished = false;
        std::exception_ptr error;
    };
    std::shared_ptr<State> m_state;
};

} // namespace mirt::platform
