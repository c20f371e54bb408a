#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QWidget;

namespace mirt::ui_kit {

// The look shared by the application's popup menus (the note list's and the site list's
// context menus): a rounded rectangle of radius 12 in the surface colour.
inline constexpr double kAppPopupMenuRadius = 12;

// The outline of a menu occupying `rect`.
[[nodiscard]] QPainterPath appPopupMenuShape(const QRectF& rect);
// The surface colour of the theme `context` is drawn with.
[[nodiscard]] QColor appPopupMenuBackgroundColor(const QWidget* context);

} // namespace mirt::ui_kit
