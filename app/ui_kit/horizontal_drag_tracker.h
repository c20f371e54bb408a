#pragma once

#include <QPointF>
#include <deque>
#include <optional>

namespace mirt::ui_kit {

// Follows one pointer from its press and decides whether it becomes a horizontal drag: while
// the pointer stays within the slop on both axes nothing is decided; a mostly vertical move
// gives the gesture back to the page; otherwise the drag is captured. Also estimates the
// horizontal release velocity from the last moves.
class HorizontalDragTracker final {
public:
    enum class State { idle, pending, captured, rejected };

    explicit HorizontalDragTracker(double slop) : m_slop(slop) {}

    // A press at `pos` (any coordinate space, kept for the whole gesture) at `timeMs`.
    void press(QPointF pos, qint64 timeMs);
    // A move; answers the horizontal delta the drag should apply now (0 until captured).
    double move(QPointF pos, qint64 timeMs);
    // Ends the gesture; answers the release velocity in pixels per second when it had been
    // captured, none otherwise.
    std::optional<double> release(QPointF pos, qint64 timeMs);
    void cancel();

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool isCaptured() const { return m_state == State::captured; }
    [[nodiscard]] bool isTracking() const
    {
        return m_state == State::pending || m_state == State::captured;
    }
    // Captures at once (a drag that starts on a surface that owns every horizontal drag).
    void forceCapture() { m_state = State::captured; }

private:
    struct Sample {
        double x;
        qint64 timeMs;
    };
    void addSample(double x, qint64 timeMs);
    [[nodiscard]] double velocity() const;

    double m_slop;
    State m_state = State::idle;
    QPointF m_start;
    QPointF m_last;
    std::deque<Sample> m_samples;
};

} // namespace mirt::ui_kit
