#pragma once

#include <QVariantMap>

namespace mirt::preview {

// The size of a rendered page in logical pixels, as the page reports it: a JSON object with the
// numeric members "width" and "height".
struct PageSize {
    double width = 0;
    double height = 0;

    // Throws std::invalid_argument when a member is missing or not a number.
    [[nodiscard]] static PageSize fromJsonMap(const QVariantMap& map);

    bool operator==(const PageSize&) const = default;
};

} // namespace mirt::preview
