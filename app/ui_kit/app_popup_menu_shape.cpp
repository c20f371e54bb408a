/*
 * Gives popup menus drawn elsewhere a shared outline and background, the colour being read from
 * the context's current theme.
 */
#include "ui_kit/app_popup_menu_shape.h"

#include "ui_kit/app_theme_notifier.h"

namespace mirt::ui_kit {

QPainterPath appPopupMenuShape(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, kAppPopupMenuRadius, kAppPopupMenuRadius);
    return path;
}

QColor appPopupMenuBackgroundColor(const QWidget* context)
{
    return AppThemeNotifier::of(context).scheme.surface;
}

} // namespace mirt::ui_kit
