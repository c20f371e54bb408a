#pragma once
// Joins the viewport screenshots of a page ("1.png", "2.png", … in one folder) into one
// full-page JPEG. Shot k was taken at (k − 1) × viewport height, the last one at total −
// viewport, so it overlaps the one before; heights are CSS pixels, the ratio maps them to
// picture pixels.

#include <cstdint>
#include <filesystem>

namespace vesko::media {

class ScreenshotStitcher {
public:
    // Writes the joined picture to `output` and answers its path. Throws std::runtime_error
    // for a missing or unreadable shot, bad sizes, or a result past the allocation limit.
    static std::filesystem::path stitch(const std::filesystem::path& folder,
                                        const std::filesystem::path& output,
                                        float devicePixelRatio, uint32_t totalHeight,
                                        uint32_t viewportHeight);

    // How many shots cover the page: the viewports that fit, a last partial one counting.
    [[nodiscard]] static uint32_t shotCount(uint32_t totalHeight, uint32_t viewportHeight);
};

} // namespace vesko::media
