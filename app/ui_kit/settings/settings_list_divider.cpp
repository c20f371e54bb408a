/*
 * Draws a one pixel line across the width it is given, looking up the colour at each paint, so a
 * repaint after a theme change uses the new one.
 */
#include "ui_kit/settings/settings_list_divider.h"

#include "ui_kit/app_theme_notifier.h"

#include <QPainter>

namespace mirt::ui_kit {

SettingsListDivider::SettingsListDivider(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsListDivider"));
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsListDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppThemeNotifier::of(this).scheme.outlineVariant);
}

} // namespace mirt::ui_kit
