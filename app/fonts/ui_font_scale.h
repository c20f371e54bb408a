#pragma once

#include <QString>
#include <optional>

namespace mirt::fonts {

// Rules of the interface text size, in logical pixels.
class UiFontScale final {
public:
    static constexpr int kDefaultFontSize = 14;
    static constexpr int kMinFontSize = 12;
    static constexpr int kMaxFontSize = 20;
    // 14 × 0.92: the compact desktop theme multiplies the factor by 0.92, so 14 draws at 1.0.
    static constexpr double kScaleBase = 12.88;

    [[nodiscard]] static int defaultFontSize() { return kDefaultFontSize; }
    [[nodiscard]] static int clampFontSize(int size);
    // A stored number (clamped) or a size name of earlier versions; none for anything else.
    [[nodiscard]] static std::optional<int> fromStorage(const std::optional<QString>& stored);
    [[nodiscard]] static double resolveUserScale(int size) { return size / kScaleBase; }
};

} // namespace mirt::fonts
