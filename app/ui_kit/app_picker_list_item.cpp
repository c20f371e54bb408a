/*
 * Derives the colours, icon size and title font of a picker row from the theme and the row's
 * focused and selected flags. Nothing is stored between calls.
 */
#include "ui_kit/app_picker_list_item.h"

namespace mirt::ui_kit {

namespace {

// Scales the colour's own alpha instead of replacing it: alpha 0.5 with opacity 0.12 ends at 0.06.
QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

QColor AppPickerListItem::rowBackgroundColor(const AppColorScheme& scheme, bool isFocused,
                                             bool isSelected)
{
    // Focus is tested first, so a row that is both focused and selected gets the stronger tint.
    if (isFocused)
        return withAlpha(scheme.primary, 0.12);
    if (isSelected)
        return withAlpha(scheme.primary, 0.06);
    return Qt::transparent;
}

QColor AppPickerListItem::leadingIconColor(const AppColorScheme& scheme, bool isSelected)
{
    if (isSelected)
        return scheme.primary;
    return scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
}

double AppPickerListItem::iconSize(const AppTheme& theme)
{
    // A zero or negative theme size counts as unset and gives 20.
    return theme.controls.iconSize > 0 ? theme.controls.iconSize : 20;
}

QFont AppPickerListItem::titleFont(const AppTheme& theme, bool isSelected)
{
    QFont font = theme.font(AppTextRole::bodyMedium);
    font.setWeight(isSelected ? QFont::DemiBold : QFont::Normal);
    return font;
}

QColor AppPickerListItem::titleColor(const AppColorScheme& scheme, bool isSelected,
                                     bool isFocused)
{
    return isSelected || isFocused ? scheme.primary : scheme.onSurface;
}

} // namespace mirt::ui_kit
