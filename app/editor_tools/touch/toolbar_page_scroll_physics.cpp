/*
 * Chooses the page on which a released drag comes to rest, from its position and velocity, and
 * turns it into a pixel offset.
 */
#include "editor_tools/touch/toolbar_page_scroll_physics.h"

#include <algorithm>
#include <cmath>

namespace mirt::editor_tools {

int ToolbarPageScrollPhysics::targetPage(double page, double velocity)
{
    if (std::abs(velocity) > kFlingVelocityTolerance) {
        const int d = velocity > 0 ? 1 : -1;
        // At 1600 pixels per second, (1600 - 450) / 1100 = 1.05 gives one extra page.
        const int extra = std::min(
            kMaxExtraPages, std::max(0, int(std::floor((std::abs(velocity) - kExtraPageBase) / kExtraPageStep))));
        // Going forward from 1.3, lround(1.8) gives page 2, and one extra page makes it 3.
        return int(std::lround(page + 0.5 * d)) + d * extra;
    }
    const long q = std::lround(page);
    const double f = page - double(q);
    if (f >= kSnapThreshold)
        return int(q) + 1;
    if (f <= -kSnapThreshold)
        return int(q) - 1;
    return int(q);
}

double ToolbarPageScrollPhysics::targetOffset(double offset, double pageSize, double velocity,
                                              double maxOffset)
{
    const double size = std::max(pageSize, 1.0);
    // targetPage() knows no page count, so its result may lie outside the row until it is clamped
    // here.
    return std::clamp(targetPage(offset / size, velocity) * size, 0.0, std::max(maxOffset, 0.0));
}

} // namespace mirt::editor_tools
