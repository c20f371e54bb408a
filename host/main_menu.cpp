#include "main_menu.h"

#include "platform/localized_text.h"

#include <QAction>
#include <QKeySequence>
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
    QAction* about = addItem(app, QString(), kAboutAction);
    app->addSeparator();
    addItem(app, QStringLiteral("Settings…"), kSettingsAction);
    app->addSeparator();
    QAction* quit = addItem(app, QString(), kQuitAction);
    // The one real shortcut of the bar: no key layer of the application answers Ctrl+Q, and it
    // must quit from every screen, over any dialog of the window. A widget that takes the chord
    // for itself (the shortcut recorder) still gets it first.
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);

    QMenu* view = bar.addMenu(QString());
    view->setObjectName(QStringLiteral("viewMenu"));
    // The panel toggles carry a check mark for the panel's state, which "syncMenu" sets.
    for (QAction* toggle : {addItem(view, QStringLiteral("Navigation"), kNavigationAction),
                            addItem(view, QStringLiteral("Properties"), kPropertiesAction),
                            addItem(view, QStringLiteral("Preview"), kPreviewAction)})
        toggle->setCheckable(true);

    // The host's own titles follow the interface language; the application sends the others.
    mirt::platform::followLanguage(&bar, [about, quit, view, applicationName] {
        using mirt::platform::localized;
        about->setText(localized("About %1", "关于 %1").arg(applicationName));
        quit->setText(localized("Quit %1", "退出 %1").arg(applicationName));
        view->setTitle(localized("View", "显示"));
    });
}
