/*
 * Pairs a recorded press with the next release and tests the vertical travel and average speed
 * between them.
 */
#include "ui_kit/down_fling_close_helper.h"

namespace mirt::ui_kit {

void DownFlingCloseHelper::handlePointerDown(QPointF pos, qint64 timeMs)
{
    m_press = Press{pos, timeMs};
}

bool DownFlingCloseHelper::handlePointerUp(QPointF pos, qint64 timeMs,
                                           const std::function<void()>& onFling)
{
    if (!m_press)
        return false;
    const Press press = *m_press;
    // Each press serves one release, whatever the outcome.
    m_press.reset();
    const qint64 elapsedMs = timeMs - press.timeMs;
    if (elapsedMs <= 0)
        return false;
    const double travel = pos.y() - press.pos.y();
    // 50 pixels in 50 ms make 1000 pixels per second, above the default minimum of 800.
    const double velocity = travel * 1000.0 / double(elapsedMs);
    if (travel <= 0 || travel < m_minDistance || velocity < m_minVelocity)
        return false;
    if (onFling)
        onFling();
    return true;
}

} // namespace mirt::ui_kit
