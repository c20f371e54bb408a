#pragma once

#include <QString>
#include <optional>

namespace mirt::spaces {

// The navigation sidebar's sizes by its width: the product header shrinks between 280 and 180
// pixels, and the section headers drop their buttons, then their titles, as the column narrows.
struct SpaceSidebarLayout {
    static constexpr double kFullWidth = 280;

    // 0 at 280 and wider, 1 at 180 and narrower.
    double shrink = 0;
    double headerHorizontalInset = 16;
    double headerVerticalInset = 6;
    double logoSize = 32;
    // Inside the logo's box.
    double logoPadding = 4;
    bool showsTitle = true;
    bool showsSettings = true;
    double titleGap = 8;
    double titleFontSize = 16;

    // An unbounded or unknown width counts as 280.
    [[nodiscard]] static SpaceSidebarLayout forWidth(std::optional<double> width);

    // Below 48 a section header is a 4-pixel gap.
    [[nodiscard]] static bool sectionShowsHeader(double width) { return width >= 48; }
    // The space settings and tag refresh buttons from 72.
    [[nodiscard]] static bool sectionShowsButton(double width) { return width >= 72; }
    // The cancel-tag button from 96, while a tag is selected.
    [[nodiscard]] static bool showsCancelTag(double width, bool hasTag)
    {
        return hasTag && width >= 96;
    }
    // "#" and the tag's display form, or "Tags" when there is no tag or it has no display form.
    [[nodiscard]] static QString tagSectionTitle(const std::optional<QString>& tagFullPath);

    bool operator==(const SpaceSidebarLayout&) const = default;
};

} // namespace mirt::spaces
