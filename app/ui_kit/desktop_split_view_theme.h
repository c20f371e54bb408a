#pragma once

#include <QColor>

class QWidget;

namespace mirt::ui_kit {

// The look of the dividers of the wide layout's resizable split views: a thin line with a grab
// zone on each side that overlaps the neighbouring areas.
struct DesktopSplitViewTheme {
    double thickness = 1;
    // Extra width on each side of the line in which the divider can be grabbed.
    double grabExtent = 4;
    QColor color;
    // While the pointer is over the divider or drags it.
    QColor highlightedColor;

    bool operator==(const DesktopSplitViewTheme&) const = default;
};

// On-surface at 30 % (light) or 50 % (dark), primary while highlighted.
[[nodiscard]] DesktopSplitViewTheme buildDesktopSplitViewTheme(const QWidget* context);

} // namespace mirt::ui_kit
