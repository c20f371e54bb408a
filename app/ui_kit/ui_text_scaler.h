#pragma once

#include "ui_kit/desktop_compact_typography.h"

namespace mirt::ui_kit {

// Merges the platform's text scale with the user's interface scale.
class UiTextScaler final {
public:
    // The platform factor unchanged at the default text size, else the platform factor times
    // the effective scale.
    [[nodiscard]] static double merge(double platformFactor, double userScale)
    {
        const double eff = DesktopCompactTypography::effectiveScale(userScale);
        return eff == 1.0 ? platformFactor : platformFactor * eff;
    }
};

} // namespace mirt::ui_kit
