#pragma once

namespace mirt::ui_kit {

// The scale rules of the dense desktop look. The user scale is the interface text size divided
// by 12.88; every metric is a base value times the effective scale, which is exactly 1 at the
// default text size of 14 pixels.
class DesktopCompactTypography final {
public:
    static constexpr double kTextSizeDivisor = 12.88;
    static constexpr double kDensityFactor = 0.92;
    static constexpr double kIconSize = 20;
    static constexpr double kAppBarTitleSize = 16;

    // The user scale for an interface text size in pixels (12 to 20).
    [[nodiscard]] static double userScaleForTextSize(double textSizePx)
    {
        return textSizePx / kTextSizeDivisor;
    }
    [[nodiscard]] static double effectiveScale(double userScale)
    {
        return userScale * kDensityFactor;
    }
    [[nodiscard]] static double scaledIconSize(double userScale)
    {
        return kIconSize * effectiveScale(userScale);
    }
};

} // namespace mirt::ui_kit
