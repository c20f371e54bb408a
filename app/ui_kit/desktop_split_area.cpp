/*
 * Limits a width to a minimum and an optional maximum.
 */
#include "ui_kit/desktop_split_area.h"

#include <algorithm>

namespace mirt::ui_kit {

double DesktopSplitArea::clampWidth(double width) const
{
    // The minimum wins over a smaller maximum: with 200 and 150, the result is 200.
    if (maximum)
        width = std::min(width, std::max(*maximum, minimum));
    return std::max(width, minimum);
}

} // namespace mirt::ui_kit
