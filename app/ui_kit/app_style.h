#pragma once

#include "ui_kit/app_theme.h"

#include <QPalette>
#include <QString>
#include <optional>

namespace mirt::ui_kit {

// Turns a theme into what Qt draws with: a palette, one application style sheet and the
// interface font.
class AppStyle final {
public:
    [[nodiscard]] static QPalette palette(const AppTheme& theme);
    [[nodiscard]] static QString styleSheet(const AppTheme& theme);
    // Installs palette, style sheet and font on the application (the Fusion style underneath,
    // so that both brightnesses look the same on every desktop).
    static void apply(const AppTheme& theme);
    // The theme apply() installed last; none before the first call.
    [[nodiscard]] static const std::optional<AppTheme>& appliedTheme();

    // `color` with its alpha multiplied by `opacity`, as a style sheet colour.
    [[nodiscard]] static QString cssColor(const QColor& color, double opacity = 1.0);
};

} // namespace mirt::ui_kit
