#pragma once

#include <QString>
#include <optional>

namespace mirt::ui_kit {

// One area of a DesktopSplitView, in logical pixels: a fixed size, or, without one, a share of
// the width the sized areas leave, by flex weight (1 when neither is given).
struct DesktopSplitArea {
    QString id;
    double minimum = 0;
    std::optional<double> maximum;
    std::optional<double> size;
    std::optional<double> flex;

    [[nodiscard]] bool isFlexible() const { return !size.has_value(); }
    [[nodiscard]] double flexWeight() const { return flex.value_or(1.0); }
    // `width` limited to the area's minimum and maximum.
    [[nodiscard]] double clampWidth(double width) const;
};

} // namespace mirt::ui_kit
