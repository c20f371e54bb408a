/*
 * Turns locations into pages and keeps them as a stack whose last element is the current page.
 * go() and push() both resolve through matchChain(), and a location that does not match leaves the
 * stack untouched. Every successful change ends in publish(), which announces the stack first and
 * then the location if it differs.
 */
#include "shell/app_router.h"

#include "platform/logging.h"

namespace mirt::shell {

namespace {
MIRT_LOGGING_CATEGORY(lcRouter, "mirt.shell.AppRouter")
}

AppRouter::AppRouter(QList<AppRouteDefinition> routes, PageKeyRule pageKeyRule, QObject* parent)
    : QObject(parent), m_routes(std::move(routes)), m_pageKeyRule(std::move(pageKeyRule))
{
    // Kept in the order of m_routes: matchChain() uses one index for both lists.
    for (const AppRouteDefinition& route : m_routes)
        m_patterns << RoutePattern(route.path);
    // current() and location() read the last element, so the stack must hold a page from the
    // start; pop() keeps the last one.
    m_stack = matchChain(QStringLiteral("/"));
    Q_ASSERT_X(!m_stack.isEmpty(), "AppRouter", "the table needs a route for \"/\"");
}

const AppRouteDefinition* AppRouter::definition(const QString& name) const
{
    for (const AppRouteDefinition& route : m_routes) {
        if (route.name == name)
            return &route;
    }
    return nullptr;
}

QList<RouteMatch> AppRouter::matchChain(const QString& location, const QVariant& extra) const
{
    const std::optional<RouteLocation> parsed = RouteLocation::parse(location);
    if (!parsed)
        return {};
    // The first matching route in table order wins, so a more specific path has to stand before a
    // pattern that also covers it.
    for (qsizetype i = 0; i < m_routes.size(); ++i) {
        const auto parameters = m_patterns[i].match(*parsed);
        if (!parameters)
            continue;
        QList<RouteMatch> chain;
        // Climbs from the matched route to its root, prepending so that the root ends up first. An
        // unknown parent name ends the climb; parent names must not form a circle, or it would not
        // end.
        for (const AppRouteDefinition* route = &m_routes[i]; route != nullptr;
             route = route->parentName.isEmpty() ? nullptr : definition(route->parentName)) {
            RouteMatch match;
            match.name = route->name;
            match.matchedPath = RoutePattern(route->path).expand(*parameters);
            match.pathParameters = *parameters;
            match.queryParameters = parsed->queryParameters;
            match.location = match.matchedPath;
            chain.prepend(match);
        }
        // Only the requested page carries the query in its location; the pages under it keep their
        // plain path, though they get the query parameters as well.
        chain.back().location = parsed->toString();
        chain.back().extra = extra;
        // Keys come last because the rule may read any other field of the match, the final
        // location included.
        for (RouteMatch& match : chain)
            match.pageKey = m_pageKeyRule ? m_pageKeyRule(match) : match.matchedPath;
        return chain;
    }
    return {};
}

bool AppRouter::go(const QString& location, const QVariant& extra)
{
    QList<RouteMatch> chain = matchChain(location, extra);
    if (chain.isEmpty()) {
        qCWarning(lcRouter).noquote() << "No matching route:" << location;
        return false;
    }
    const QString previous = this->location();
    m_stack = std::move(chain);
    publish(NavigationKind::go, previous);
    return true;
}

bool AppRouter::push(const QString& location, const QVariant& extra)
{
    QList<RouteMatch> chain = matchChain(location, extra);
    if (chain.isEmpty()) {
        qCWarning(lcRouter).noquote() << "No matching route:" << location;
        return false;
    }
    const QString previous = this->location();
    RouteMatch top = chain.back();
    // The view looks up widgets by key, so two pages on the stack must not share one. Pushing
    // "/note/abc" over a page with that key gives "/note/abc#2", and once more "/note/abc#3".
    top.pageKey = uniqueKey(top.pageKey);
    m_stack.append(top);
    publish(NavigationKind::push, previous);
    return true;
}

bool AppRouter::pop()
{
    if (!canPop())
        return false;
    const QString previous = location();
    m_stack.removeLast();
    publish(NavigationKind::pop, previous);
    return true;
}

QString AppRouter::uniqueKey(QString key) const
{
    auto taken = [this](const QString& candidate) {
        return std::any_of(m_stack.begin(), m_stack.end(),
                           [&](const RouteMatch& m) { return m.pageKey == candidate; });
    };
    if (!taken(key))
        return key;
    for (int n = 2;; ++n) {
        const QString candidate = key + QLatin1Char('#') + QString::number(n);
        if (!taken(candidate))
            return candidate;
    }
}

void AppRouter::publish(NavigationKind kind, const QString& previousLocation)
{
    emit stackChanged(kind);
    // Pushing the location already shown changes the stack but not the location, so only
    // stackChanged is sent.
    if (location() != previousLocation)
        emit locationChanged(location());
}

} // namespace mirt::shell
