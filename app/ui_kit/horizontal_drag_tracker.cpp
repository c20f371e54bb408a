/*
 * Turns one pointer's positions and times into horizontal deltas and a release speed. press()
 * starts a pending gesture, move() decides once between captured and rejected, and release() or
 * cancel() returns to idle.
 */
#include "ui_kit/horizontal_drag_tracker.h"

#include <cmath>

namespace mirt::ui_kit {

namespace {
// Only the moves of the last stretch of the gesture say how fast it was released.
constexpr qint64 kVelocityWindowMs = 100;
} // namespace

void HorizontalDragTracker::press(QPointF pos, qint64 timeMs)
{
    m_state = State::pending;
    m_start = pos;
    m_last = pos;
    m_samples.clear();
    addSample(pos.x(), timeMs);
}

double HorizontalDragTracker::move(QPointF pos, qint64 timeMs)
{
    if (!isTracking())
        return 0;
    if (m_state == State::pending) {
        const double dx = pos.x() - m_start.x();
        const double dy = pos.y() - m_start.y();
        // With a slop of 10, a move of (6, 7) stays undecided, (5, 12) is rejected and (12, 12) is
        // captured.
        if (std::abs(dx) < m_slop && std::abs(dy) < m_slop)
            return 0;
        if (std::abs(dy) > std::abs(dx)) {
            m_state = State::rejected;
            return 0;
        }
        m_state = State::captured;
    }
    // m_last stays at the press until the capture, so the first delta holds the whole way: press
    // at 200, moves to 195 and 188, answers 0 and then -12.
    const double delta = pos.x() - m_last.x();
    m_last = pos;
    addSample(pos.x(), timeMs);
    return delta;
}

std::optional<double> HorizontalDragTracker::release(QPointF pos, qint64 timeMs)
{
    const bool captured = m_state == State::captured;
    if (captured)
        addSample(pos.x(), timeMs);
    const double v = velocity();
    m_state = State::idle;
    m_samples.clear();
    if (!captured)
        return std::nullopt;
    return v;
}

void HorizontalDragTracker::cancel()
{
    m_state = State::idle;
    m_samples.clear();
}

void HorizontalDragTracker::addSample(double x, qint64 timeMs)
{
    m_samples.push_back({x, timeMs});
    // Two samples stay however old they are, so velocity() still has a pair after a pause.
    while (m_samples.size() > 2 && timeMs - m_samples.front().timeMs > kVelocityWindowMs)
        m_samples.pop_front();
}

double HorizontalDragTracker::velocity() const
{
    if (m_samples.size() < 2)
        return 0;
    const Sample& first = m_samples.front();
    const Sample& last = m_samples.back();
    const qint64 elapsed = last.timeMs - first.timeMs;
    if (elapsed <= 0)
        return 0;
    // From x 200 to 150 in 50 ms gives -1000, negative meaning leftwards.
    return (last.x - first.x) * 1000.0 / double(elapsed);
}

} // namespace mirt::ui_kit
