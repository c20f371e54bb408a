/*
 * Draws the arc from the wall clock, not from a stored angle, so the timer only asks for repaints
 * and paint() works without an instance. The timer runs between the show and hide events, so a
 * hidden spinner requests no frames.
 */
#include "spaces/spinner_arc.h"

#include "ui_kit/app_theme_notifier.h"

#include <QDateTime>
#include <QPainter>

namespace mirt::spaces {

SpinnerArc::SpinnerArc(int diameter, double stroke, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_stroke(stroke)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void SpinnerArc::paint(QPainter& painter, const QRectF& rect, const QColor& color, double stroke)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const double turn = double(now % 1000) / 1000.0;
    // The arc breathes between a quarter and three quarters of the ring while it turns.
    const double phase = double(now % 1600) / 1600.0;
    // Phase 0 gives 90 degrees, 0.5 gives 270, and 0.75 is back at 180.
    const double span = 90 + 180 * (phase < 0.5 ? phase * 2 : (1 - phase) * 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Half the stroke lies outside the arc's line; this inset keeps it within the rectangle.
    const QRectF ring = rect.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // drawArc() counts sixteenths of a degree anticlockwise, so the minus signs make the arc turn
    // and extend clockwise.
    const int start = int(-turn * 360 * 16);
    painter.drawArc(ring, start, int(-span * 16));
    painter.restore();
}

void SpinnerArc::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), ui_kit::AppThemeNotifier::of(this).scheme.primary, m_stroke);
}

void SpinnerArc::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void SpinnerArc::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

} // namespace mirt::spaces
