#include "shell/app_router_view.h"

namespace mirt::shell {

AppRouterView::AppRouterView(AppRouter& router, const AppRoutes& routes, QWidget* parent)
    : QStackedWidget(parent), m_router(&router), m_routes(routes)
{
    setObjectName(QStringLiteral("AppRouterView"));
    connect(&router, &AppRouter::stackChanged, this, &AppRouterView::sync);
    sync(NavigationKind::go);
}

QWidget* AppRouterView::page(const QString& key) const
{
    const auto it = m_pages.constFind(key);
    return it == m_pages.cend() ? nullptr : it->widget.data();
}

void AppRouterView::sync(NavigationKind kind)
{
    if (!m_router)
        return;
    QHash<QString, Page> next;
    QList<QWidget*> order;
    for (const RouteMatch& match : m_router->stack()) {
        Page page = m_pages.take(match.pageKey);
        const bool moved = page.location != match.location || page.extra != match.extra;
        if (page.widget && moved && m_routes.update(page.widget, match)) {
            page.location = match.location;
            page.extra = match.extra;
        } else if (!page.widget || page.location != match.location) {
            if (page.widget)
                page.widget->deleteLater();
            page = Page{m_routes.build(match), match.location, match.extra};
            page.widget->setObjectName(page.widget->objectName().isEmpty()
                                           ? QStringLiteral("page:") + match.pageKey
                                           : page.widget->objectName());
        }
        next.insert(match.pageKey, page);
        order << page.widget;
    }
    for (QWidget* widget : order) {
        if (indexOf(widget) < 0)
            addWidget(widget);
    }
    // The new top page first: the stack hands the keyboard from the page it hides to the one
    // it shows (the editor the home screen held, back from the PDF page). Removing the page
    // that held it while it is still shown would give the keyboard to the window's first field.
    setCurrentWidget(order.back());
    // Pages that left the stack go with their state.
    for (const Page& gone : std::as_const(m_pages)) {
        if (gone.widget) {
            removeWidget(gone.widget);
            gone.widget->deleteLater();
        }
    }
    m_pages = std::move(next);

    // Route changes switch pages at once here; the frame is still woken so that nothing
    // waits for an unrelated event to be drawn.
    switch (kind) {
    case NavigationKind::go:
        m_repair.didReplace(nullptr);
        break;
    case NavigationKind::push:
        m_repair.didPush(nullptr);
        break;
    case NavigationKind::pop:
        m_repair.didPop(nullptr);
        break;
    }
}

} // namespace mirt::shell
