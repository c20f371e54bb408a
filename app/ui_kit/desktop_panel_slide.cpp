/*
 * Drives a linear value between 0 and 1 from elapsed clock time and announces its steps and
 * changes of status. forward and reverse settle at once when the value is already at their end;
 * otherwise run records the starting value and time. advance works out the value from those two on
 * each tick, so late ticks do not lengthen the slide, and a change of direction carries on from
 * the current value.
 */
#include "ui_kit/desktop_panel_slide.h"

#include <QPointF>
#include <algorithm>
#include <chrono>

namespace mirt::ui_kit {

namespace {

QEasingCurve buildPanelSlideCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The segment starts at (0, 0) implicitly; the arguments are two control points and the end
    // point, which must be (1, 1) for an easing curve.
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    return curve;
}

qint64 panelSlideSteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

DesktopPanelSlide::DesktopPanelSlide(QObject* parent) : QObject(parent)
{
    m_frameTimer.setInterval(kTickMs);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &DesktopPanelSlide::advance);
}

double DesktopPanelSlide::curve(double t)
{
    static const QEasingCurve kCurve = buildPanelSlideCurve();
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    return kCurve.valueForProgress(t);
}

void DesktopPanelSlide::setClock(MonotonicClock clock)
{
    m_clock = std::move(clock);
}

qint64 DesktopPanelSlide::now() const
{
    return m_clock ? m_clock() : panelSlideSteadyMs();
}

void DesktopPanelSlide::forward()
{
    if (m_value >= 1) {
        m_frameTimer.stop();
        setStatus(Status::completed);
        return;
    }
    run(Status::forward);
}

void DesktopPanelSlide::reverse()
{
    if (m_value <= 0) {
        m_frameTimer.stop();
        setStatus(Status::dismissed);
        return;
    }
    run(Status::reverse);
}

void DesktopPanelSlide::run(Status direction)
{
    m_startValue = m_value;
    m_startMs = now();
    setStatus(direction);
    m_frameTimer.start();
}

void DesktopPanelSlide::reset()
{
    m_frameTimer.stop();
    m_value = 0;
    setStatus(Status::dismissed);
}

void DesktopPanelSlide::advance()
{
    if (!isAnimating())
        return;
    // A clock reading before the start counts as no time passed. Reversing at 0.5, the value is
    // 0.5 - 55/220 = 0.25 after 55 ms and reaches 0 after 110 ms.
    const double elapsed = double(std::max<qint64>(now() - m_startMs, 0)) / kDurationMs;
    const bool forwards = m_status == Status::forward;
    m_value = std::clamp(forwards ? m_startValue + elapsed : m_startValue - elapsed, 0.0, 1.0);
    const bool finished = forwards ? m_value >= 1 : m_value <= 0;
    if (finished)
        m_frameTimer.stop();
    // Listeners get the final 0 or 1 before the status says the slide has ended.
    emit ticked(m_value);
    if (finished)
        setStatus(forwards ? Status::completed : Status::dismissed);
}

void DesktopPanelSlide::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged(status);
}

} // namespace mirt::ui_kit
