/*
 * Draws a turning arc in two ways that share drawArc(). The widget turns by its own looping
 * animation, which runs only between show and hide. The static paintRing() takes its angle from
 * the clock and keeps no state, so its caller must repaint to make it move.
 */
#include "ui_kit/app_progress_ring.h"

#include "ui_kit/app_theme_notifier.h"

#include <QDateTime>
#include <QPainter>
#include <QVariantAnimation>

namespace mirt::ui_kit {

namespace {

constexpr int kTurnMs = 1000;
constexpr int kArcSpanDegrees = 270;

// QPainter counts angles in sixteenths of a degree, counter-clockwise, so the angle is negated to
// turn clockwise: 90 becomes -1440. The save and restore leave a caller's pen and brush unchanged.
void drawArc(QPainter& painter, const QRectF& rect, const QColor& color, double stroke,
             double angle)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so half its width is taken off each side to keep the ring
    // inside the rectangle.
    const double inset = stroke / 2;
    painter.drawArc(rect.adjusted(inset, inset, -inset, -inset), int(-angle * 16),
                    kArcSpanDegrees * 16);
    painter.restore();
}

} // namespace

AppProgressRing::AppProgressRing(int size, double stroke, QWidget* parent)
    : QWidget(parent), m_size(size), m_stroke(stroke), m_spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("AppProgressRing"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(kTurnMs);
    // Loops until stopped, which hideEvent() does.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toDouble();
        update();
    });
}

void AppProgressRing::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void AppProgressRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Chosen at each paint, so a ring without its own colour picks up a changed theme.
    const QColor color = m_color.isValid() ? m_color : AppThemeNotifier::of(this).scheme.primary;
    drawArc(painter, QRectF(rect()), color, m_stroke, m_angle);
}

void AppProgressRing::paintRing(QPainter& painter, const QRectF& rect, const QColor& color,
                                double stroke)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The remainder is the position within one turn: 250 ms gives 90 degrees. Rings painted at the
    // same moment share the same angle.
    drawArc(painter, rect, color, stroke, double(now % kTurnMs) * 360.0 / kTurnMs);
}

void AppProgressRing::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_spin->start();
}

void AppProgressRing::hideEvent(QHideEvent* event)
{
    m_spin->stop();
    QWidget::hideEvent(event);
}

} // namespace mirt::ui_kit
