#pragma once

#include "shell/route_location.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QVariant>
#include <functional>

namespace mirt::shell {

// One route of the table: its full path pattern, its name and the route it hangs below.
struct AppRouteDefinition {
    QString path;
    QString name;
    // Empty for the root route.
    QString parentName;
};

// One page of the router's stack: which route it shows, with which inputs.
struct RouteMatch {
    QString name;
    // The route's path with its parameters filled in ("/note/abc").
    QString matchedPath;
    // The whole location the navigation asked for, query included.
    QString location;
    QMap<QString, QString> pathParameters;
    QMap<QString, QString> queryParameters;
    // The navigation's extra value (only the last route of a navigation receives it).
    QVariant extra;
    // Pages with the same key and location keep their widget (and its state) across
    // navigations.
    QString pageKey;
};

enum class NavigationKind { go, push, pop };

// The application's router: a route table with path parameters and query, and a stack of
// pages. go() replaces the stack with the route and the routes it hangs below; push() puts one
// page on top; pop() takes it off again.
class AppRouter final : public QObject {
    Q_OBJECT
public:
    // The key of a page; the matched path unless the rule says otherwise.
    using PageKeyRule = std::function<QString(const RouteMatch&)>;

    explicit AppRouter(QList<AppRouteDefinition> routes, PageKeyRule pageKeyRule = {},
                       QObject* parent = nullptr);

    // False (and nothing changes) when no route matches `location`.
    bool go(const QString& location, const QVariant& extra = {});
    bool push(const QString& location, const QVariant& extra = {});
    // Removes the top page; false when it is the only one.
    bool pop();
    [[nodiscard]] bool canPop() const { return m_stack.size() > 1; }

    [[nodiscard]] const QList<RouteMatch>& stack() const { return m_stack; }
    [[nodiscard]] const RouteMatch& current() const { return m_stack.back(); }
    [[nodiscard]] QString location() const { return current().location; }

    // The pages go() would show for `location`, root first; empty when nothing matches.
    [[nodiscard]] QList<RouteMatch> matchChain(const QString& location,
                                               const QVariant& extra = {}) const;

signals:
    void stackChanged(mirt::shell::NavigationKind kind);
    void locationChanged(const QString& location);

private:
    [[nodiscard]] const AppRouteDefinition* definition(const QString& name) const;
    [[nodiscard]] QString uniqueKey(QString key) const;
    void publish(NavigationKind kind, const QString& previousLocation);

    QList<AppRouteDefinition> m_routes;
    QList<RoutePattern> m_patterns;
    PageKeyRule m_pageKeyRule;
    QList<RouteMatch> m_stack;
};

} // namespace mirt::shell
