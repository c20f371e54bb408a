/*
 * Turns an icon by letting an endless animation write the angle that paintEvent() draws with.
 * Stopping the animation sets that angle back to zero.
 */
#include "settings/settings_spinning_icon.h"

#include <QPainter>
#include <QVariantAnimation>

namespace mirt::settings {

// The colour is read from the palette once; later changes need setColor().
SettingsSpinningIcon::SettingsSpinningIcon(ui_kit::AppIcon icon, int size, int turnMs,
                                           QWidget* parent)
    : QWidget(parent), m_icon(icon), m_size(size), m_turnMs(turnMs), m_color(palette().color(QPalette::WindowText)),
      m_spin(new QVariantAnimation(this))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin->setStartValue(0.0);
    // 360 degrees looks the same as 0, so the loop has no visible jump. With turnMs at 1000, the
    // angle is 90 after 250 ms.
    m_spin->setEndValue(360.0);
    m_spin->setDuration(turnMs);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toDouble();
        update();
    });
}

void SettingsSpinningIcon::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void SettingsSpinningIcon::setSpinning(bool spinning)
{
    if (spinning) {
        if (m_spin->state() != QAbstractAnimation::Running)
            m_spin->start();
        return;
    }
    // Stopping keeps the last angle, hence the reset after it.
    m_spin->stop();
    m_angle = 0; // rests upright
    update();
}

bool SettingsSpinningIcon::isSpinning() const
{
    return m_spin->state() == QAbstractAnimation::Running;
}

void SettingsSpinningIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the centre before the rotation, so the icon turns in place; at size 20
    // the box runs from -10 to 10.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_angle);
    const QRectF box(-m_size / 2.0, -m_size / 2.0, m_size, m_size);
    ui_kit::AppIcons::paint(painter, m_icon, box, m_color);
}

} // namespace mirt::settings
