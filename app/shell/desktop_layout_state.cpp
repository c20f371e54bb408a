/*
 * Supplies the value operations of the layout state: a shared default, a copy with selected fields
 * replaced, and the limiting of a width to its range.
 */
#include "shell/desktop_layout_state.h"

#include <algorithm>
#include <cmath>

namespace mirt::shell {

const DesktopLayoutState& DesktopLayoutState::defaults()
{
    static const DesktopLayoutState kDefaults;
    return kDefaults;
}

// An absent patch field takes this object's own value, so an empty patch gives a plain copy. A
// field added to the patch needs a line here, or its changes are silently ignored.
DesktopLayoutState DesktopLayoutState::copyWith(const DesktopLayoutPatch& patch) const
{
    DesktopLayoutState next = *this;
    next.navigationWidth = patch.navigationWidth.value_or(navigationWidth);
    next.noteListWidth = patch.noteListWidth.value_or(noteListWidth);
    next.propertiesWidth = patch.propertiesWidth.value_or(propertiesWidth);
    next.previewWidth = patch.previewWidth.value_or(previewWidth);
    next.isNavigationOpen = patch.isNavigationOpen.value_or(isNavigationOpen);
    next.isPropertiesOpen = patch.isPropertiesOpen.value_or(isPropertiesOpen);
    next.isPreviewOpen = patch.isPreviewOpen.value_or(isPreviewOpen);
    next.listTab = patch.listTab.value_or(listTab);
    return next;
}

double DesktopWidthRange::clamp(double width, double fallback) const
{
    // Must come before std::clamp: NaN compares false with both bounds and would pass through
    // unchanged. Infinity also gives the fallback, not the nearer bound.
    if (!std::isfinite(width)) {
        return fallback;
    }
    return std::clamp(width, min, max);
}

} // namespace mirt::shell
