#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace mirt::preview {

// How a page of a given height is captured: the off-screen view is at most kMaxViewportHeight
// logical pixels high, so a taller page is taken in tiles, each a viewport below the one before
// and the last one flush with the bottom of the page (overlapping its predecessor).
class ScreenshotTilePlan final {
public:
    static constexpr int kMaxViewportHeight = 2048;
    static constexpr int kMaxPageHeight = 10000;

    // The viewport height for a page of `totalHeight`.
    [[nodiscard]] static int viewportHeight(int totalHeight);
    // The scroll offset of every tile: V × i, the last one T − V. One tile (offset 0) when the
    // page fits; none for an empty page or viewport.
    [[nodiscard]] static QList<int> offsets(int totalHeight, int viewportHeight);
    // More than one tile: the tiles are joined by the core.
    [[nodiscard]] static bool needsStitch(int totalHeight, int viewportHeight);
    // The refusal for a page measured in the preview, or none when it may be captured.
    [[nodiscard]] static std::optional<QString> heightRefusal(double measuredHeight);
};

} // namespace mirt::preview
