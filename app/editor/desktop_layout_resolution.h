#pragma once

#include <cstddef>

namespace mirt::editor {

// Which open side panels the wide layout shows inline, and how wide the properties and preview
// panels are (0 when not inline).
struct DesktopLayoutResolution {
    // Widths closer than this are one layout: sub-pixel differences must not rebuild anything.
    static constexpr double kWidthTolerance = 0.5;

    bool navigationInline = false;
    bool propertiesInline = false;
    bool previewInline = false;
    double propertiesWidth = 0;
    double previewWidth = 0;

    [[nodiscard]] bool operator==(const DesktopLayoutResolution& other) const;
};

// The flags alone: equality within a tolerance is not transitive, so no rounding of the widths
// could give equal resolutions equal hashes.
[[nodiscard]] std::size_t qHash(const DesktopLayoutResolution& resolution, std::size_t seed = 0);

} // namespace mirt::editor
