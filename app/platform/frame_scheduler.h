#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <coroutine>
#include <functional>
#include <vector>

namespace mirt::platform {

// Runs callbacks after the next paint of a widget ("after the frame"); when the widget is
// hidden or gone, after a zero-time timer instead, and when a shown widget does not paint
// within kFallbackMs (minimised, covered), after that, so that work never waits for a frame
// that will not come. Tests call flush() to run what is pending at once.
class FrameScheduler final : public QObject {
    Q_OBJECT
public:
    static constexpr int kFallbackMs = 250;

    explicit FrameScheduler(QWidget* target, QObject* parent = nullptr);

    // Runs `fn` in the turn after the target's next paint; asks for that paint.
    void addPostFrameCallback(std::function<void()> fn);
    // Asks for a frame without a callback (something changed that must be drawn).
    void scheduleFrame();
    // Runs every pending callback now, in the order they were added.
    void flush();

    [[nodiscard]] int pendingCount() const noexcept { return static_cast<int>(m_pending.size()); }
    // True once the target has painted at least once since the scheduler was made.
    [[nodiscard]] bool hasDrawnFrame() const noexcept { return m_framesDrawn > 0; }
    [[nodiscard]] int framesDrawn() const noexcept { return m_framesDrawn; }

    // co_await scheduler.nextFrame(): resumes after the next frame.
    class FrameAwaiter final {
    public:
        explicit FrameAwaiter(FrameScheduler& scheduler) : m_scheduler(&scheduler) {}
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) const;
        void await_resume() const noexcept {}

    private:
        FrameScheduler* m_scheduler;
    };
    [[nodiscard]] FrameAwaiter nextFrame() { return FrameAwaiter(*this); }

signals:
    // The target has painted; post-frame callbacks run in the next turn.
    void frameDrawn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void requestFrame();
    void runAfterThisTurn();

    QPointer<QWidget> m_target;
    QTimer m_fallback;
    std::vector<std::function<void()>> m_pending;
    bool m_runScheduled = false;
    int m_framesDrawn = 0;
};

// co_await afterFrame(widget): resumes in the turn after the widget's next paint, or after a
// zero-time timer when it is hidden. Resumes also when the widget is destroyed meanwhile;
// check a QPointer before touching it.
[[nodiscard]] FrameScheduler::FrameAwaiter afterFrame(QWidget* widget);

} // namespace mirt::platform
