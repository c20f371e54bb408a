#pragma once

#include "ui_kit/app_theme.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace mirt::ui_kit {

// The text inside a dropdown field: what is shown and in which colour.
class InlineFormDropdownContent final {
public:
    static constexpr int kColorAnimationMs = 200;

    // The value's label when not empty; else the trimmed hint when not empty; else `emptyText`.
    [[nodiscard]] static QString resolveDisplayText(const QString& hintText,
                                                    const QString& emptyText,
                                                    const QString& valueLabel);
    // Disabled: on-surface at 38 %; loading: primary at 55 % (value) or 72 % (placeholder);
    // a value: on-surface; a placeholder: on-surface-variant.
    [[nodiscard]] static QColor textColor(const AppColorScheme& scheme, bool enabled,
                                          bool isPlaceholder, bool isLoading = false);
    // The theme's medium body text.
    [[nodiscard]] static QFont textStyle(const AppTheme& theme);
};

} // namespace mirt::ui_kit
