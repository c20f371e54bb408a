#pragma once

#include "shell/app_router.h"
#include "shell/app_routes.h"
#include "ui_kit/frame_repair.h"

#include <QHash>
#include <QPointer>
#include <QStackedWidget>

namespace mirt::shell {

// Shows the router's page stack: the top page is visible, the pages under it stay alive with
// their state, and a page whose key is unchanged keeps its widget across navigations (given
// the new navigation when its route takes one, else built again when its location changed).
class AppRouterView final : public QStackedWidget {
    Q_OBJECT
public:
    AppRouterView(AppRouter& router, const AppRoutes& routes, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* currentPage() const { return currentWidget(); }
    // The widget of the page with `key`, or null.
    [[nodiscard]] QWidget* page(const QString& key) const;
    [[nodiscard]] AppRouter& router() const { return *m_router; }

private:
    struct Page {
        QPointer<QWidget> widget;
        QString location;
        QVariant extra;
    };

    void sync(NavigationKind kind);

    QPointer<AppRouter> m_router;
    const AppRoutes& m_routes;
    QHash<QString, Page> m_pages;
    ui_kit::NavigationRepairObserver m_repair;
};

} // namespace mirt::shell
