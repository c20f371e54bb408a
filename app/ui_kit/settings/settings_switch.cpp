/*
 * Draws a switch whose thumb place is m_position, from 0 (off) to 1 (on). A user's click goes
 * through nextCheckState and slides the thumb, while setChecked from code goes through
 * checkStateSet and places it at once. Track and thumb colours follow isChecked directly, so they
 * change at the start of a slide.
 */
#include "ui_kit/settings/settings_switch.h"

#include "ui_kit/app_theme_notifier.h"

#include <QPainter>
#include <QVariantAnimation>

namespace mirt::ui_kit {

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("SettingsSwitch"));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(150);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_position = value.toDouble();
        update();
    });
}

void SettingsSwitch::checkStateSet()
{
    m_slide->stop();
    m_position = isChecked() ? 1 : 0;
    update();
}

void SettingsSwitch::nextCheckState()
{
    QAbstractButton::nextCheckState();
    m_slide->stop();
    // Starts from the present position, so a click in the middle of a slide turns the thumb round
    // without a jump.
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(isChecked() ? 1.0 : 0.0);
    m_slide->start();
}

void SettingsSwitch::paintEvent(QPaintEvent*)
{
    const AppColorScheme scheme = AppThemeNotifier::of(this).scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 2, -1, -2);
    const double radius = track.height() / 2;
    QColor trackColor = isChecked() ? scheme.primary : scheme.surfaceContainerHighest;
    QColor thumbColor = isChecked() ? scheme.onPrimary : scheme.outline;
    if (!isEnabled()) {
        trackColor.setAlphaF(0.38f);
        thumbColor.setAlphaF(0.38f);
    }
    painter.setPen(isChecked() ? Qt::NoPen : QPen(scheme.outline, 1.5));
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, radius, radius);
    const double thumb = track.height() - 6;
    // At 40 × 24 the track is 38 × 20 and the thumb 14 wide, so x runs from 4 to 4 + 18 = 22,
    // keeping 3 pixels free at either end.
    const double x = track.left() + 3 + (track.width() - 6 - thumb) * m_position;
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumbColor);
    painter.drawEllipse(QRectF(x, track.top() + 3, thumb, thumb));
}

} // namespace mirt::ui_kit
