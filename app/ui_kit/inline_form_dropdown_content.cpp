/*
 * Picks the text, colour and font of a dropdown field from the arguments alone, keeping no state.
 */
#include "ui_kit/inline_form_dropdown_content.h"

namespace mirt::ui_kit {

namespace {

// Scales the alpha the colour already has: 0.5 at opacity 0.38 gives 0.19.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

QString InlineFormDropdownContent::resolveDisplayText(const QString& hintText,
                                                      const QString& emptyText,
                                                      const QString& valueLabel)
{
    // The label is not trimmed, so one made of spaces still counts as a value, while such a hint
    // gives way to emptyText.
    if (!valueLabel.isEmpty())
        return valueLabel;
    const QString hint = hintText.trimmed();
    return hint.isEmpty() ? emptyText : hint;
}

QColor InlineFormDropdownContent::textColor(const AppColorScheme& scheme, bool enabled,
                                            bool isPlaceholder, bool isLoading)
{
    // Tested first, so a disabled field looks disabled even while loading.
    if (!enabled)
        return withOpacity(scheme.onSurface, 0.38);
    if (isLoading)
        return withOpacity(scheme.primary, isPlaceholder ? 0.72 : 0.55);
    if (isPlaceholder)
        return scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
    return scheme.onSurface;
}

QFont InlineFormDropdownContent::textStyle(const AppTheme& theme)
{
    return theme.font(AppTextRole::bodyMedium);
}

} // namespace mirt::ui_kit
