#include "ui_kit/desktop_compact_theme_apply.h"

#include "ui_kit/desktop_compact_controls.h"
#include "ui_kit/desktop_compact_metrics.h"

namespace mirt::ui_kit {

namespace {

void applyButtonStyle(AppControlMetrics& c, const CompactButtonStyle& style)
{
    c.buttonMinWidth = style.minWidth;
    c.buttonMinHeight = style.minHeight;
    c.buttonPaddingH = style.paddingH;
    c.buttonPaddingV = style.paddingV;
    c.buttonIconSize = style.iconSize;
    c.buttonRadius = style.radius;
    c.flatButtons = style.flat;
}

} // namespace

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
    c.listTilePaddingH = 12;
    c.listTileMinVerticalPadding = 0;

    c.inputDense = true;
    c.inputPaddingH = 4;
    c.inputPaddingV = 12;
    c.inputRadius = 4;

    const CompactIconButtonStyle iconButton = DesktopCompactButtons::iconButtonThemeFor(userScale);
    c.iconButtonPadding = iconButton.padding;
    c.iconButtonSize = iconButton.size;
    c.iconButtonIconSize = iconButton.iconSize;

    // One set of values covers the four kinds; the filled one is flat like the elevated one.
    applyButtonStyle(c, DesktopCompactButtons::filledButtonTheme());

    c.dialogTitleWeight = 500;
    c.chip = DesktopCompactInputs::resolveChipTheme(theme);

    theme.uiFontScale = userScale;
    theme.uiTokens = DesktopUiTokens::compact();
    return theme;
}

} // namespace mirt::ui_kit
