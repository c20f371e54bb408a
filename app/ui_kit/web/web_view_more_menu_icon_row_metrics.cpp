/*
 * Multiplies the fixed base sizes of the icon row by the effective scale of a widget's theme and
 * leaves rounding to the callers, so that fractions are not lost early.
 */
#include "ui_kit/web/web_view_more_menu_icon_row_metrics.h"

#include "ui_kit/app_theme_notifier.h"

namespace mirt::ui_kit {

namespace {

constexpr double kRowPaddingH = 8;
constexpr double kCompactIconGap = 4;

double effectiveScale(const QWidget* context)
{
    return AppThemeNotifier::of(context).effectiveScale();
}

} // namespace

WebViewMoreMenuIconRowMetrics WebViewMoreMenuIconRowMetrics::of()
{
    return {};
}

WebViewMoreMenuIconRowMetrics WebViewMoreMenuIconRowMetrics::scaledOf(const QWidget* context)
{
    const double eff = effectiveScale(context);
    const WebViewMoreMenuIconRowMetrics base = of();
    // The values follow the declaration order of the struct: icon, row, button. A scale of 1.5
    // gives 30, 48 and 48.
    return {base.iconSize * eff, base.rowHeight * eff, base.buttonSize * eff};
}

QMarginsF WebViewMoreMenuIconRowMetrics::scaledRowPadding(const QWidget* context)
{
    const double h = kRowPaddingH * effectiveScale(context);
    return QMarginsF(h, 0, h, 0);
}

double WebViewMoreMenuIconRowMetrics::scaledCompactIconGap(const QWidget* context)
{
    return kCompactIconGap * effectiveScale(context);
}

} // namespace mirt::ui_kit
