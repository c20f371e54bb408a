#pragma once

#include "ui_kit/app_theme.h"

namespace mirt::ui_kit {

// Turns a theme into the dense desktop look at the user's interface scale.
class DesktopCompactThemeApply final {
public:
    [[nodiscard]] static AppTheme applyIfNeeded(AppTheme theme, double userScale);
};

} // namespace mirt::ui_kit
