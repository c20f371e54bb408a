#pragma once

#include <QList>

namespace mirt::editor_tools {

// How the accessory row's centre is cut into pages and where its buttons stand: whole pages
// of 46-pixel slots (at most 12), buttons 40 wide from an 8-pixel margin, and a gap that a
// short last page keeps from the full pages.
struct ToolbarPageLayout final {
    static constexpr double kSlotWidth = 46;
    static constexpr int kMaxPerPage = 12;
    static constexpr double kButtonSize = 40;
    static constexpr double kMargin = 8;
    static constexpr double kMinFullPageGap = 6;

    int perPage = 1;
    double pageWidth = 1;
    int pageCount = 1;

    // Buttons per page for a centre `width` wide.
    [[nodiscard]] static int resolvePerPage(double width);
    [[nodiscard]] static ToolbarPageLayout resolve(double width, int buttonCount);

    // The gap between the buttons of page `page` (0 with one button on it).
    [[nodiscard]] double gapOnPage(int page, int buttonCount) const;
    // The left edges of the buttons of page `page`, relative to the page.
    [[nodiscard]] QList<double> buttonLefts(int page, int buttonCount) const;
    // The page in view at a scroll offset.
    [[nodiscard]] int currentPage(double scrollOffset) const;
};

} // namespace mirt::editor_tools
