#pragma once

namespace mirt::spaces {

// A tag tree row by its width: below 28 only the expand slot, as wide as the row; up to 68
// only the 28-pixel slot; from 68 the slot and the label area filling the rest.
struct TagTreeRowLayout {
    static constexpr double kSlotWidth = 28;
    static constexpr double kLabelFromWidth = 68;

    double slotWidth = kSlotWidth;
    bool showsLabel = true;

    [[nodiscard]] static TagTreeRowLayout forWidth(double width)
    {
        if (width < kSlotWidth) {
            return {width < 0 ? 0 : width, false};
        }
        return {kSlotWidth, width >= kLabelFromWidth};
    }

    bool operator==(const TagTreeRowLayout&) const = default;
};

} // namespace mirt::spaces
