/*
 * Supplies the button, icon button, tag field and chip values of the dense look as plain structs,
 * and turns the tag field's struct into a style sheet. Only the icon button sizes depend on the
 * user scale; the others are fixed base values.
 */
#include "ui_kit/desktop_compact_controls.h"

#include "ui_kit/app_style.h"
#include "ui_kit/desktop_compact_typography.h"

#include <cmath>

namespace mirt::ui_kit {

namespace {

// Rounds to the nearest whole pixel, halves away from zero, so 1.5 gives "2px".
QString px(double value)
{
    return QString::number(std::lround(value)) + QStringLiteral("px");
}

} // namespace

CompactButtonStyle DesktopCompactButtons::elevatedButtonTheme()
{
    CompactButtonStyle style;
    style.flat = true;
    return style;
}

CompactButtonStyle DesktopCompactButtons::filledButtonTheme()
{
    // Delegating keeps filled and elevated buttons identical; a change to one reaches both.
    return elevatedButtonTheme();
}

CompactIconButtonStyle DesktopCompactButtons::iconButtonThemeFor(double userScale)
{
    const double eff = DesktopCompactTypography::effectiveScale(userScale);
    return {4 * eff, 24 * eff, 16 * eff};
}

QString TagInputDecoration::styleSheet() const
{
    const double focused = std::ceil(focusedBorderWidth);
    // With the default widths, ceil(1.5) is 2 and the shift is 2 - 1 = 1, so padding 5 8 5 8
    // becomes 4 7 4 7 under focus.
    const double shift = focused - borderWidth;
    // One multi-argument arg() call takes at most nine strings, so the first fills %1 to %9 and
    // the second %10 to %14. Paddings follow the CSS order top, right, bottom, left.
    return QStringLiteral("QLineEdit { background: %1; border: %2 solid %3; border-radius: %4; "
                          "padding: %5 %6 %7 %8; }\n"
                          "QLineEdit:focus { border: %9 solid %10; padding: %11 %12 %13 %14; }\n")
        .arg(AppStyle::cssColor(fillColor), px(borderWidth), AppStyle::cssColor(borderColor),
             px(radius), px(contentPadding.top()), px(contentPadding.right()),
             px(contentPadding.bottom()), px(contentPadding.left()), px(focused))
        .arg(AppStyle::cssColor(focusedBorderColor), px(contentPadding.top() - shift),
             px(contentPadding.right() - shift), px(contentPadding.bottom() - shift),
             px(contentPadding.left() - shift));
}

TagInputDecoration DesktopCompactInputs::tagInputDecoration(
    const QColor& errorColor, const QColor& fillColor, const QColor& focusedBorderColor,
    bool hasError, const QColor& hintColor, const QString& hintText, const QColor& outlineColor)
{
    TagInputDecoration decoration;
    decoration.fillColor = fillColor;
    // An error overrides both outlines, so the field keeps the error colour with and without
    // focus.
    decoration.borderColor = hasError ? errorColor : outlineColor;
    decoration.focusedBorderColor = hasError ? errorColor : focusedBorderColor;
    decoration.hintColor = hintColor;
    decoration.hintText = hintText;
    return decoration;
}

AppChipMetrics DesktopCompactInputs::resolveChipTheme(const AppTheme& theme)
{
    // Chips sit in tag rows beside 28-pixel fields: small label, tight padding, pill shape.
    AppChipMetrics chip = theme.controls.chip;
    // Fields not set here keep the values of the theme's own chip.
    chip.paddingH = 6;
    chip.paddingV = 2;
    chip.labelPaddingH = 4;
    chip.radius = 14;
    chip.labelSize = 12;
    chip.deleteIconSize = 14;
    return chip;
}

} // namespace mirt::ui_kit
