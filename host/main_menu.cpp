#include "main_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

QAction* addItem(QMenu* menu, const QString& title, const QString& action)
{
    QAction* item = menu->addAction(title);
    item->setObjectName(action);
    item->setMenuRole(QAction::NoRole);
    return item;
}

} // namespace

void MainMenu::populate(QMenuBar& bar, const QString& applicationName)
{
    QMenu* app = bar.addMenu(applicationName);
    app->setObjectName(QStringLiteral("applicationMenu"));
    addItem(app, QStringLiteral("About %1").arg(applicationName), kAboutAction);
    app->addSeparator();
    addItem(app, QStringLiteral("Settings…"), kSettingsAction);
    app->addSeparator();
    addItem(app, QStringLiteral("Quit %1").arg(applicationName), kQuitAction);

    QMenu* view = bar.addMenu(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    addItem(view, QStringLiteral("Navigation"), kNavigationAction);
    addItem(view, QStringLiteral("Properties"), kPropertiesAction);
    addItem(view, QStringLiteral("Preview"), kPreviewAction);
}
