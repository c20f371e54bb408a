/*
 * Compares two layouts by their exact inline flags and nearly equal widths, and hashes them in a
 * way that agrees with that comparison.
 */
#include "editor/desktop_layout_resolution.h"

#include <QHashFunctions>
#include <cmath>

namespace mirt::editor {

bool DesktopLayoutResolution::operator==(const DesktopLayoutResolution& other) const
{
    // The bound is strict: widths 220 and 220.4 match, 220 and 220.5 do not.
    return navigationInline == other.navigationInline &&
           propertiesInline == other.propertiesInline && previewInline == other.previewInline &&
           std::abs(propertiesWidth - other.propertiesWidth) < kWidthTolerance &&
           std::abs(previewWidth - other.previewWidth) < kWidthTolerance;
}

std::size_t qHash(const DesktopLayoutResolution& resolution, std::size_t seed)
{
    return qHashMulti(seed, resolution.navigationInline, resolution.propertiesInline,
                      resolution.previewInline);
}

} // namespace mirt::editor
