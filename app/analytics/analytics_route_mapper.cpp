/*
 * Reduces a route location to one of a fixed set of page paths: it cuts the query and one trailing
 * slash, then tries exact and prefix matches in order.
 */
#include "analytics/analytics_route_mapper.h"

#include <array>

namespace mirt::analytics {

std::optional<QString> AnalyticsRouteMapper::mapUriPath(const QString& path)
{
    QString text = path.trimmed();
    if (text.isEmpty()) {
        return QStringLiteral("/");
    }
    // The query goes first so that a slash before it becomes the trailing one: "/settings/?tab=1"
    // turns into "/settings/" and then "/settings".
    if (const qsizetype query = text.indexOf(QLatin1Char('?')); query >= 0) {
        text.truncate(query);
    }
    if (text.size() > 1 && text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
    }
    // A bare query such as "?x=1" is empty by now and counts as the start page.
    if (text.isEmpty() || text == QLatin1String("/") || text == QLatin1String("/home")) {
        return QStringLiteral("/");
    }
    // Has to precede the prefix test below, which would report it as "/note".
    if (text == QLatin1String("/note/new")) {
        return text;
    }
    if (text.startsWith(QLatin1String("/note/"))) {
        return QStringLiteral("/note");
    }
    if (text.startsWith(QLatin1String("/publish-preview"))) {
        return QStringLiteral("/publish-preview");
    }
    static constexpr std::array kReportedAsIs{
        "/preview",           "/pdf-export",      "/webBrowser",    "/settings",
        "/settings/language", "/settings/theme",  "/settings/font", "/settings/export",
        "/settings/import",   "/settings/deploy",
    };
    for (const char* reported : kReportedAsIs) {
        if (text == QLatin1String(reported)) {
            return text;
        }
    }
    return std::nullopt;
}

} // namespace mirt::analytics
