#pragma once

#include "ui_kit/app_theme.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace mirt::ui_kit {

// The end of a dropdown field: a drop-down arrow that turns while the list is open, or a small
// progress ring while a remote field loads.
class InlineFormDropdownTrailing final {
public:
    static constexpr int kArrowTurnMs = 150;
    static constexpr double kLoadingStroke = 1.5;

    // The ambient icon size (24 when the theme has none).
    [[nodiscard]] static double iconSize(const AppTheme& theme);
    // 0.75 of the icon size, kept within 12 … 16.
    [[nodiscard]] static double loadingSize(const AppTheme& theme);
    // On-surface-variant; on-surface at 38 % when disabled.
    [[nodiscard]] static QColor arrowColor(const AppColorScheme& scheme, bool enabled);

    // `turn` runs from 0 (closed) to 0.5 (open, pointing up).
    static void paintArrow(QPainter& painter, const QRectF& square, const QColor& color,
                           double turn);
    // A ring segment at `angle` degrees, centred in `square`.
    static void paintLoading(QPainter& painter, const QRectF& square, const AppTheme& theme,
                             double angle);
};

} // namespace mirt::ui_kit
