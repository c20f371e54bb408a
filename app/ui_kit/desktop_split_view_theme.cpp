/*
 * Derives the divider colours from the theme found for the given widget: a partly transparent
 * onSurface for the resting line, more opaque in dark themes, and plain primary while highlighted.
 */
#include "ui_kit/desktop_split_view_theme.h"

#include "ui_kit/app_theme_notifier.h"

namespace mirt::ui_kit {

namespace {
constexpr double kLightLineOpacity = 0.3;
constexpr double kDarkLineOpacity = 0.5;
} // namespace

DesktopSplitViewTheme buildDesktopSplitViewTheme(const QWidget* context)
{
    const AppTheme theme = AppThemeNotifier::of(context);
    DesktopSplitViewTheme result;
    result.color = theme.scheme.onSurface;
    result.color.setAlphaF(float(theme.isDark() ? kDarkLineOpacity : kLightLineOpacity));
    result.highlightedColor = theme.scheme.primary;
    return result;
}

} // namespace mirt::ui_kit
