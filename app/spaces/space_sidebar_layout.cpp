/*
 * Derives the header's sizes from one shrink factor that runs linearly between 280 and 180 pixels,
 * drops pieces at fixed widths, and chooses the tag section's title.
 */
#include "spaces/space_sidebar_layout.h"

#include "platform/localized_text.h"
#include "spaces/tag_utils.h"

#include <algorithm>
#include <cmath>

namespace mirt::spaces {

SpaceSidebarLayout SpaceSidebarLayout::forWidth(std::optional<double> width)
{
    const double w = width && std::isfinite(*width) ? *width : kFullWidth;
    SpaceSidebarLayout layout;
    // At 230 the factor is 0.5, giving an inset of 12, a gap of 6, a font of 15 and a logo of 28.
    layout.shrink = w >= kFullWidth ? 0.0 : std::clamp((kFullWidth - w) / 100.0, 0.0, 1.0);
    const double b = 8 * layout.shrink;
    layout.headerHorizontalInset = 16 - b;
    layout.titleGap = 8 - 4 * layout.shrink;
    layout.titleFontSize = 16 - 2 * layout.shrink;
    if (w < 56) {
        // The factor is 1 here, so the inset is 8: width 30 leaves a logo of 14, and 20 stops at
        // 12.
        layout.logoSize = std::clamp(w - 2 * (16 - b), 12.0, 32 - b);
        layout.showsTitle = false;
        layout.showsSettings = false;
    } else {
        layout.logoSize = 32 - b;
        layout.showsSettings = w >= 112;
    }
    layout.logoPadding = layout.logoSize > 26 ? 4 : 2;
    return layout;
}

QString SpaceSidebarLayout::tagSectionTitle(const std::optional<QString>& tagFullPath)
{
    const std::optional<QString> shown = TagUtils::formatTagPath(tagFullPath);
    return shown ? QLatin1Char('#') + *shown : platform::localized("Tags", "标签");
}

} // namespace mirt::spaces
