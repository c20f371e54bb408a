#include "ui_kit/desktop_compact_theme_apply.h"

#include "ui_kit/desktop_compact_metrics.h"

namespace mirt::ui_kit {

AppTheme DesktopCompactThemeApply::applyIfNeeded(AppTheme theme, double userScale)
{
    const double eff = DesktopCompactTypography::effectiveScale(userScale);
    AppControlMetrics& c = theme.controls;

    // Icons follow the text size; at the default size they keep the toolkit's own size.
    if (eff != 1.0)
        c.iconSize = DesktopCompactTypography::scaledIconSize(userScale);

    c.appBarHeight = WorkspaceToolbarMetrics::scaledHeight(userScale);
    c.appBarTitleSize = DesktopCompactTypography::kAppBarTitleSize;
    c.appBarTitleWeight = 500;
    c.denseListTiles = true;

    c.inputDense = true;
    c.inputPaddingH = 4;
    c.inputPaddingV = 12;
    c.inputRadius = 4;

    c.iconButtonPadding = 4 * eff;
    c.iconButtonSize = 24 * eff;
    c.iconButtonIconSize = 16 * eff;

    c.buttonMinWidth = 40;
    c.buttonMinHeight = 32;
    c.buttonPaddingH = 12;
    c.buttonPaddingV = 6;
    c.buttonIconSize = 18;
    c.buttonRadius = 8;
    c.flatButtons = true;

    c.dialogTitleWeight = 500;

    theme.uiFontScale = userScale;
    theme.uiTokens = DesktopUiTokens::compact();
    return theme;
}

} // namespace mirt::ui_kit
