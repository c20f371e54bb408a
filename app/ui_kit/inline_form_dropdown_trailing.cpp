/*
 * Gives the sizes, colours and drawing for the end of a dropdown field. Nothing is kept between
 * calls: the caller passes the square and the current turn or angle each time, so any animation
 * runs on its side. The loading ring takes its size from loadingSize(), which scales iconSize().
 */
#include "ui_kit/inline_form_dropdown_trailing.h"

#include "ui_kit/app_icons.h"

#include <QPainter>
#include <algorithm>

namespace mirt::ui_kit {

double InlineFormDropdownTrailing::iconSize(const AppTheme& theme)
{
    return theme.controls.iconSize > 0 ? theme.controls.iconSize : 24;
}

double InlineFormDropdownTrailing::loadingSize(const AppTheme& theme)
{
    // An icon size of 24 gives 18, cut to 16; 20 gives 15; 14 gives 10.5, raised to 12.
    return std::clamp(0.75 * iconSize(theme), 12.0, 16.0);
}

QColor InlineFormDropdownTrailing::arrowColor(const AppColorScheme& scheme, bool enabled)
{
    if (!enabled) {
        QColor color = scheme.onSurface;
        color.setAlphaF(0.38f);
        return color;
    }
    return scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
}

void InlineFormDropdownTrailing::paintArrow(QPainter& painter, const QRectF& square,
                                            const QColor& color, double turn)
{
    painter.save();
    painter.translate(square.center());
    painter.rotate(turn * 360);
    // Moving the origin to the centre and back makes the arrow turn in place instead of swinging
    // round the painter's origin; a turn of 0.5 is 180 degrees.
    painter.translate(-square.center());
    AppIcons::paint(painter, AppIcon::arrowDropDown, square, color);
    painter.restore();
}

void InlineFormDropdownTrailing::paintLoading(QPainter& painter, const QRectF& square,
                                              const AppTheme& theme, double angle)
{
    const double size = loadingSize(theme);
    const QRectF ring(square.center().x() - size / 2, square.center().y() - size / 2, size, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.scheme.primary, kLoadingStroke, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so half the stroke comes off each side: a 16 pixel ring gets a
    // 14.5 pixel path and its outer edge stays within 16.
    const QRectF inner = ring.adjusted(kLoadingStroke / 2, kLoadingStroke / 2,
                                       -kLoadingStroke / 2, -kLoadingStroke / 2);
    // Qt angles are in 1/16 degree, counter-clockwise; a 270-degree arc that spins.
    painter.drawArc(inner, int(-angle * 16), 270 * 16);
    painter.restore();
}

} // namespace mirt::ui_kit
