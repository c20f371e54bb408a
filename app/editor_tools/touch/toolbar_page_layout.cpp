/*
 * Works out from a width and a button count how many pages are needed and where each button
 * stands, with resolve() fixing the page shape that the other methods then read.
 */
#include "editor_tools/touch/toolbar_page_layout.h"

#include <algorithm>
#include <cmath>

namespace mirt::editor_tools {

int ToolbarPageLayout::resolvePerPage(double width)
{
    if (width <= 0)
        return 1;
    // A width of 300 holds 300 / 46 = 6.5, so 6 buttons; a width of 30 still gets one.
    return std::clamp(int(std::floor(width / kSlotWidth)), 1, kMaxPerPage);
}

ToolbarPageLayout ToolbarPageLayout::resolve(double width, int buttonCount)
{
    ToolbarPageLayout layout;
    layout.perPage = resolvePerPage(width);
    layout.pageWidth = std::max(width, 1.0);
    // Rounds up: 17 buttons at 6 per page give 22 / 6 = 3 pages. No buttons still make one page.
    layout.pageCount = std::max(1, (buttonCount + layout.perPage - 1) / layout.perPage);
    return layout;
}

double ToolbarPageLayout::gapOnPage(int page, int buttonCount) const
{
    const int first = page * perPage;
    const int m = std::clamp(buttonCount - first, 0, perPage);
    if (m < 2)
        return 0;
    const double inner = std::max(pageWidth - 2 * kMargin, 0.0);
    const double fullGap =
        perPage >= 2 ? std::max((inner - kButtonSize * perPage) / (perPage - 1), kMinFullPageGap) : 0;
    const double roomGap = std::max((inner - kButtonSize * m) / (m - 1), 0.0);
    // At width 300 six buttons get a gap of (284 - 240) / 5 = 8.8, and two on the last page keep
    // it although there is room for 204.
    return std::min(fullGap, roomGap);
}

QList<double> ToolbarPageLayout::buttonLefts(int page, int buttonCount) const
{
    QList<double> lefts;
    const int first = page * perPage;
    const int m = std::clamp(buttonCount - first, 0, perPage);
    const double gap = gapOnPage(page, buttonCount);
    for (int i = 0; i < m; ++i)
        lefts << kMargin + i * (kButtonSize + gap);
    return lefts;
}

int ToolbarPageLayout::currentPage(double scrollOffset) const
{
    return std::clamp(int(std::lround(scrollOffset / pageWidth)), 0, pageCount - 1);
}

} // namespace mirt::editor_tools
