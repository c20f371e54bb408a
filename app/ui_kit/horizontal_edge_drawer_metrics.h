#pragma once

#include <algorithm>
#include <cmath>

namespace mirt::ui_kit {

// Sizes and decisions of the right-edge drawer, free of widgets so that they can be checked
// against plain numbers.
struct HorizontalEdgeDrawerMetrics {
    static constexpr double kMaxPanelWidth = 304;
    static constexpr double kPanelWidthFactor = 0.8;
    static constexpr double kDragReferenceFactor = 0.75;
    // Below this distance on both axes a press on the edge strip is still undecided.
    static constexpr double kDragSlop = 10;
    // Faster releases (pixels per second) decide by direction, slower ones by position.
    static constexpr double kFlingVelocity = 300;
    static constexpr int kAnimationMs = 250;
    static constexpr double kScrimOpacity = 0.54;
    static constexpr double kPanelRadius = 16;
    static constexpr double kPanelElevation = 16;

    [[nodiscard]] static double panelWidth(double windowWidth)
    {
        return std::min(kPanelWidthFactor * windowWidth, kMaxPanelWidth);
    }
    // A drag of this many pixels moves the panel from closed to fully open.
    [[nodiscard]] static double dragReferenceWidth(double windowWidth)
    {
        return std::min(kDragReferenceFactor * windowWidth, kMaxPanelWidth);
    }
    // The progress after a horizontal move of `dx` pixels (leftwards opens).
    [[nodiscard]] static double progressAfterMove(double progress, double dx, double windowWidth)
    {
        const double reference = dragReferenceWidth(windowWidth);
        if (reference <= 0)
            return progress;
        return std::clamp(progress - dx / reference, 0.0, 1.0);
    }
    // Whether a release at `progress` with horizontal `velocity` (pixels per second, negative
    // leftwards) ends open.
    [[nodiscard]] static bool settlesOpen(double progress, double velocity)
    {
        if (std::abs(velocity) > kFlingVelocity)
            return velocity < 0;
        return progress > 0.5;
    }
};

} // namespace mirt::ui_kit
