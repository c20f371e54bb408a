/*
 * Draws a 270° arc whose start angle is driven by an endless animation. Showing the widget starts
 * the animation and hiding it stops it, so a hidden spinner causes no repaints.
 */
#include "shell/busy_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

namespace mirt::shell {

BusySpinner::BusySpinner(int size, QWidget* parent)
    : QWidget(parent), m_animation(new QVariantAnimation(this)),
      m_color(palette().color(QPalette::WindowText))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setStartValue(0);
    // 360 draws the same picture as 0, so the jump at the end of a loop is not seen.
    m_animation->setEndValue(360);
    m_animation->setDuration(900);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toInt();
        update();
    });
}

void BusySpinner::setColor(const QColor& color)
{
    m_color = color;
    update();
}

bool BusySpinner::isSpinning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One ninth of the width, but at least 2: size 36 gives 4, size 16 would give 1.8 and is
    // raised to 2.
    const qreal stroke = qMax<qreal>(2.0, width() / 9.0);
    // The pen is centred on the arc, so half its width is taken off each side to keep it from
    // being clipped.
    const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPen pen(m_color, stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // Qt angles run counter-clockwise in sixteenths of a degree; a 270° arc turning clockwise.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_animation->start();
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    m_animation->stop();
    QWidget::hideEvent(event);
}

} // namespace mirt::shell
