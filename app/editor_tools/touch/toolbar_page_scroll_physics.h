#pragma once

namespace mirt::editor_tools {

// Where the accessory row's centre comes to rest after a drag: a slow release snaps on at
// 42 % of a page, a fling goes one page in its direction and more pages from 1550, 2650 and
// 3750 pixels per second on.
class ToolbarPageScrollPhysics final {
public:
    static constexpr double kSnapThreshold = 0.42;
    // Below it a release is no fling (the platform's usual tolerance).
    static constexpr double kFlingVelocityTolerance = 50;
    static constexpr double kExtraPageBase = 450;
    static constexpr double kExtraPageStep = 1100;
    static constexpr int kMaxExtraPages = 3;

    ToolbarPageScrollPhysics() = delete;

    // The target page for position `page` (in pages) and release velocity `velocity`
    // (logical pixels per second, positive forward).
    [[nodiscard]] static int targetPage(double page, double velocity);
    // The target offset in pixels, kept within 0…maxOffset.
    [[nodiscard]] static double targetOffset(double offset, double pageSize, double velocity,
                                             double maxOffset);
};

} // namespace mirt::editor_tools
