/*
 * Pure geometry and index arithmetic for the popover, with no state and no widgets. The side to
 * open on and the height limit come from the shared dropdown rule, measured on the overlay less
 * its bottom inset; width and left edge are then fitted to the overlay here.
 */
#include "spaces/tag_input_suggestions_layout.h"

#include "ui_kit/anchored_dropdown_layout.h"

#include <algorithm>

namespace mirt::spaces {

TagInputSuggestionsLayout::Panel TagInputSuggestionsLayout::panel(const QRectF& anchorRect,
                                                                  const QSizeF& overlaySize,
                                                                  double bottomInset,
                                                                  double contentHeight)
{
    const QSizeF visible(overlaySize.width(),
                         std::max(0.0, overlaySize.height() - std::max(0.0, bottomInset)));
    const ui_kit::AnchoredDropdownPlacement placement =
        ui_kit::AnchoredDropdownLayout::inlineFormMenuLayout(anchorRect, visible);
    const double overlayWidth = std::max(0.0, overlaySize.width());
    // A 120 wide anchor at left 250 in a 400 wide overlay gives width 200 and left 200, shifted so
    // that the right edge still fits.
    const double width = std::clamp(std::max(anchorRect.width(), kMinWidth), 0.0, overlayWidth);
    const double left = std::clamp(anchorRect.left(), 0.0, std::max(0.0, overlayWidth - width));
    const double height = std::min(contentHeight, placement.maxHeight);
    const double top = placement.openUpward ? anchorRect.top() - placement.gap - height
                                            : anchorRect.bottom() + placement.gap;
    return {QRectF(left, top, width, height), placement.maxHeight, placement.openUpward};
}

bool TagInputSuggestionsLayout::anchorLost(const QRectF& anchorRect, const QSizeF& overlaySize)
{
    return anchorRect.isEmpty() || overlaySize.isEmpty() ||
           !anchorRect.intersects(QRectF(QPointF(0, 0), overlaySize));
}

int TagInputSuggestionsLayout::movedHighlight(int index, int step, int count)
{
    if (count <= 0) {
        return 0;
    }
    // The remainder keeps the sign of its left side, hence the added count: row 0 of 3 moved by -1
    // gives -1, then 2.
    return ((keptHighlight(index, count) + step) % count + count) % count;
}

int TagInputSuggestionsLayout::keptHighlight(int index, int count)
{
    return count <= 0 ? 0 : std::clamp(index, 0, count - 1);
}

} // namespace mirt::spaces
