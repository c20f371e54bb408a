/*
 * Works out, in overlay coordinates, where a list anchored to a field goes: inlineFormMenuLayout
 * picks the side and the height limit from the room around the anchor, and panelRect turns that
 * placement and the real content height into a rectangle.
 */
#include "ui_kit/anchored_dropdown_layout.h"

#include <algorithm>

namespace mirt::ui_kit {

AnchoredDropdownPlacement AnchoredDropdownLayout::inlineFormMenuLayout(const QRectF& anchorRect,
                                                                       const QSizeF& visibleSize)
{
    const double height = visibleSize.height();
    const double cap = kMaxHeightFraction * height;
    // With a visible height of 800 and an anchor from 600 to 640, below is min(336, 144) = 144 and
    // above is min(336, 584) = 336, so the list opens upward.
    const double below = std::min(
        cap, std::max(0.0, height - anchorRect.bottom() - kGap - kEdgeMargin));
    const double above = std::min(cap, std::max(0.0, anchorRect.top() - kGap - kEdgeMargin));
    const bool upward = above > below && anchorRect.center().y() > height / 2;

    AnchoredDropdownPlacement placement;
    placement.gap = kGap;
    placement.maxHeight = upward ? above : below;
    placement.openUpward = upward;
    placement.width = anchorRect.width();
    return placement;
}

QRectF AnchoredDropdownLayout::panelRect(const QRectF& anchorRect,
                                         const AnchoredDropdownPlacement& placement,
                                         double contentHeight, double overlayWidth)
{
    const double width = placement.width;
    double left = anchorRect.left();
    if (left + width > overlayWidth)
        left = overlayWidth - width;
    // Applied last, so a panel wider than the overlay starts at 0 and runs over on the right only.
    left = std::max(0.0, left);
    const double height = std::min(contentHeight, placement.maxHeight);
    const double top = placement.openUpward ? anchorRect.top() - placement.gap - height
                                            : anchorRect.bottom() + placement.gap;
    return QRectF(left, top, width, height);
}

} // namespace mirt::ui_kit
