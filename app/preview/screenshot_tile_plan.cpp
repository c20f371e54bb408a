/*
 * Does the arithmetic for capturing a page in tiles, all in logical pixels. viewportHeight() gives
 * the height that offsets() and needsStitch() take, while heightRefusal() judges the measured
 * height on its own.
 */
#include "preview/screenshot_tile_plan.h"
#include "platform/localized_text.h"

#include <algorithm>

namespace mirt::preview {

int ScreenshotTilePlan::viewportHeight(int totalHeight)
{
    return std::min(totalHeight, kMaxViewportHeight);
}

QList<int> ScreenshotTilePlan::offsets(int totalHeight, int viewportHeight)
{
    if (totalHeight <= 0 || viewportHeight <= 0)
        return {};
    if (viewportHeight >= totalHeight)
        return {0};
    // Rounds up, so a partial tile counts. A page of 5000 with a viewport of 2048 gives 7047 /
    // 2048 = 3 tiles at 0, 2048 and 2952, the last overlapping the second by 1144.
    const int count = (totalHeight + viewportHeight - 1) / viewportHeight;
    QList<int> result;
    result.reserve(count);
    for (int i = 0; i < count; ++i)
        result.append(i == count - 1 ? totalHeight - viewportHeight : viewportHeight * i);
    return result;
}

bool ScreenshotTilePlan::needsStitch(int totalHeight, int viewportHeight)
{
    return viewportHeight < totalHeight;
}

std::optional<QString> ScreenshotTilePlan::heightRefusal(double measuredHeight)
{
    // The limit itself is allowed: 10000 passes and 10001 is refused.
    if (!(measuredHeight > kMaxPageHeight))
        return std::nullopt;
    return platform::localized(
               QStringLiteral("The page is too tall for a screenshot (%1 px, at most %2 px)"),
               QStringLiteral("NotePreviewScreen: 页面高度超过限制（%1 > %2），无法截图"))
        .arg(static_cast<qint64>(measuredHeight))
        .arg(kMaxPageHeight);
}

} // namespace mirt::preview
