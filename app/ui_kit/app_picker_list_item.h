#pragma once

#include "ui_kit/app_theme.h"

#include <QColor>
#include <QFont>

namespace mirt::ui_kit {

// Colours and text of picker rows. The highlighted row (keyboard or mouse) and the selected
// row (the current item) are told apart, and both can show at once.
class AppPickerListItem final {
public:
    // Primary at 12 % for the highlighted row, else 6 % for the selected row, else none.
    [[nodiscard]] static QColor rowBackgroundColor(const AppColorScheme& scheme, bool isFocused,
                                                   bool isSelected);
    // Primary when selected (pickers pass true for the highlighted row too), else
    // on-surface-variant.
    [[nodiscard]] static QColor leadingIconColor(const AppColorScheme& scheme, bool isSelected);
    [[nodiscard]] static double iconSize(const AppTheme& theme);

    // The row title: semi-bold when selected, primary when selected or highlighted.
    [[nodiscard]] static QFont titleFont(const AppTheme& theme, bool isSelected);
    [[nodiscard]] static QColor titleColor(const AppColorScheme& scheme, bool isSelected,
                                           bool isFocused);
};

} // namespace mirt::ui_kit
