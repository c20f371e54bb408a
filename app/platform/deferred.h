#pragma once
// Deferred work and the small awaitables that coroutines of the GUI thread use.
//
// Liveness after an await: a coroutine that touches a QObject after a co_await holds a
// QPointer to it and checks it first:
//     QPointer self(this);
//     const auto notes = co_await loadNotes();
//     if (!self) co_return;

#include <QObject>
#include <coroutine>
#include <functional>

namespace mirt::platform {

// Runs `fn` in a later turn of the GUI event loop (a zero-time single shot), unless `guard`
// is destroyed first. For "after the current task", "in a later turn" and "after the frame"
// where no real frame is needed.
void defer(QObject* guard, std::function<void()> fn);

// co_await microtask(): resumes the coroutine after the current task, on the GUI thread.
class MicrotaskAwaiter final {
public:
    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const;
    void await_resume() const noexcept {}
};

[[nodiscard]] inline MicrotaskAwaiter microtask()
{
    return {};
}

} // namespace mirt::platform
