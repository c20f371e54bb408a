#pragma once

#include <QString>
#include <optional>

namespace mirt::analytics {

// Which page a route location is reported as: one path per kind of page, never a note id or
// a query; none for pages that are not reported.
class AnalyticsRouteMapper final {
public:
    [[nodiscard]] static std::optional<QString> mapUriPath(const QString& path);
};

} // namespace mirt::analytics
