#pragma once

#include <QRectF>
#include <QSizeF>

namespace mirt::spaces {

// Where the tag suggestions hang and how their highlight moves: the anchored lists' placement
// rule with a panel at least 200 wide, kept inside the overlay.
class TagInputSuggestionsLayout final {
public:
    static constexpr double kMinWidth = 200;

    struct Panel {
        QRectF rect;
        double maxHeight = 0;
        bool openUpward = false;

        bool operator==(const Panel&) const = default;
    };

    // `anchorRect` in overlay coordinates; `bottomInset` is an on-screen keyboard's height.
    // The panel is `contentHeight` high at most, below the anchor or ending a gap above it.
    [[nodiscard]] static Panel panel(const QRectF& anchorRect, const QSizeF& overlaySize,
                                     double bottomInset, double contentHeight);
    // The anchor is empty or lies wholly outside the overlay: the list closes.
    [[nodiscard]] static bool anchorLost(const QRectF& anchorRect, const QSizeF& overlaySize);

    // The highlight moved by `step`, wrapping at both ends; 0 for an empty list.
    [[nodiscard]] static int movedHighlight(int index, int step, int count);
    // The highlight pulled back inside a list of `count` rows; 0 for an empty list.
    [[nodiscard]] static int keptHighlight(int index, int count);
};

} // namespace mirt::spaces
