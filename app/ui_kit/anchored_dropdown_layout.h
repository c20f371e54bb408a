#pragma once

#include <QRectF>
#include <QSizeF>

namespace mirt::ui_kit {

// Where an anchored list goes relative to its field: below unless there is clearly more room
// above a field in the lower half, never taller than 42 % of the visible height.
struct AnchoredDropdownPlacement {
    double gap = 8;
    double maxHeight = 0;
    bool openUpward = false;
    double width = 0;

    bool operator==(const AnchoredDropdownPlacement&) const = default;
};

class AnchoredDropdownLayout final {
public:
    static constexpr double kGap = 8;
    static constexpr double kEdgeMargin = 8;
    static constexpr double kMaxHeightFraction = 0.42;

    // `anchorRect` in overlay coordinates; `visibleSize` is the overlay less an on-screen
    // keyboard at its bottom.
    [[nodiscard]] static AnchoredDropdownPlacement inlineFormMenuLayout(const QRectF& anchorRect,
                                                                        const QSizeF& visibleSize);

    // The panel's rectangle for a placement and a content height: as wide as the anchor, kept
    // inside the overlay horizontally (never past its left edge), below the anchor or ending
    // a gap above it. `overlayHeight` is the overlay's full height.
    [[nodiscard]] static QRectF panelRect(const QRectF& anchorRect,
                                          const AnchoredDropdownPlacement& placement,
                                          double contentHeight, double overlayWidth);
};

} // namespace mirt::ui_kit
