#pragma once

#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QMenuBar;

// Removes platform items from the main menu: the window-tab items of the View menu (once, at
// launch) and the system text services of the Edit menu (at launch and before every opening).
// An item's action name is its QAction's object name. Qt adds none of these items to a menu
// bar of its own, so on this platform the rules find nothing to remove in the menu we build;
// they stay for menus that do carry such items.
class MainMenuPruning final {
public:
    [[nodiscard]] static const QStringList& tabBarActions();
    [[nodiscard]] static const QStringList& tabBarTitleWords();
    [[nodiscard]] static const QStringList& systemTextActions();
    // In the order they are tried.
    [[nodiscard]] static const QStringList& systemTextTitleWords();

    // The first top-level item whose submenu directly holds an item with `action`.
    [[nodiscard]] static QAction* topLevelMenuItem(const QMenuBar* bar, const QString& action);
    // The View menu (the one with the Navigation toggle) and the Edit menu (the one with
    // "undo"); null when there is none.
    [[nodiscard]] static QMenu* viewMenu(const QMenuBar* bar);
    [[nodiscard]] static QMenu* editMenu(const QMenuBar* bar);

    static void removeViewMenuTabBarItems(QMenuBar* bar);
    static void removeEditMenuSystemTextItems(QMenu* menu);
    static void trimTrailingSeparators(QMenu* menu);
    // Before a menu opens: prunes it when it is the Edit menu.
    static void menuNeedsUpdate(QMenu* menu);

    // Containment that ignores case under the user's locale.
    [[nodiscard]] static bool titleContains(const QString& title, const QString& word);
};
