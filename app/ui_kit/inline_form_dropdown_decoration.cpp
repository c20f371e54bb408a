/*
 * Turns the theme and a field's own settings into concrete borders, radius, fill and padding.
 * resolve starts from the resting look and then overwrites parts of it for an open menu or for
 * loading.
 */
#include "ui_kit/inline_form_dropdown_decoration.h"

namespace mirt::ui_kit {

double InlineFormDropdownDecoration::inputBorderRadius(
    const AppTheme& theme, const InlineFormDropdownDecoration& decoration)
{
    // A radius set in the decoration counts only for an outlined field.
    if (!decoration.outlined)
        return 4;
    return decoration.radius.value_or(theme.controls.inputRadius);
}

InlineFormDropdownDecoration::Resolved
InlineFormDropdownDecoration::resolve(const AppTheme& theme,
                                      const InlineFormDropdownDecoration& decoration,
                                      bool isMenuOpen, bool isLoading)
{
    const AppColorScheme& s = theme.scheme;
    Resolved r;
    r.outlined = decoration.outlined;
    r.radius = inputBorderRadius(theme, decoration);
    r.border = s.outline;
    r.borderWidth = 1;
    r.focusedBorder = s.primary;
    r.focusedBorderWidth = 2;
    r.fill = Qt::transparent;
    // The same inner padding as the application's text fields, so rows of a form line up.
    const double padH = theme.controls.inputDense ? 8 : theme.controls.inputPaddingH;
    // Half the theme's value goes on each side: 12 gives 6 above and 6 below.
    const double padV = theme.controls.inputDense ? 5 : theme.controls.inputPaddingV / 2;
    r.contentPadding = decoration.contentPadding.value_or(QMarginsF(padH, padV, padH, padV));
    // Both borders become identical here, so gaining focus changes neither colour nor width in
    // these states.
    if (isMenuOpen || isLoading) {
        r.border = s.primary;
        r.borderWidth = kOpenBorderWidth;
        r.focusedBorder = s.primary;
        r.focusedBorderWidth = kOpenBorderWidth;
    }
    // An open menu alone leaves the fill transparent.
    if (isLoading) {
        QColor fill = s.primary;
        fill.setAlphaF(float(kLoadingFillOpacity));
        r.fill = fill;
    }
    return r;
}

} // namespace mirt::ui_kit
