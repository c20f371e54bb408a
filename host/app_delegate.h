#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <array>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

namespace mirt::platform {
class BinaryMessenger;
}

// The process-wide application policies, the launch steps that follow the main window, and
// the host's side of the menu bridge: the four menu items that mirror application commands
// take their titles and key equivalents from "syncMenu" on "vesko_app/macos_menu", and a
// chosen item is sent back to the application by its id.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    static inline const QString kMenuChannel = QStringLiteral("vesko_app/macos_menu");

    struct SyncedItem {
        const char* id;
        const char* action;
    };
    // Settings, then the navigation, properties and preview toggles.
    static const std::array<SyncedItem, 4>& syncedItems();

    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // The delegate of this process, or none before it exists.
    [[nodiscard]] static AppDelegate* instance();

    // Closing the last window quits the application.
    [[nodiscard]] static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }

    void applicationWillFinishLaunching();
    // Prunes the View menu, indexes the synced items and prunes the Edit menu, which is pruned
    // again before each opening.
    void applicationDidFinishLaunching();

    // The window whose menu bar the delegate answers and whose engine hears the menu's calls;
    // its menu items are connected to the delegate's actions by their action names.
    void attachMainWindow(QMainWindow& window);
    [[nodiscard]] QMainWindow* mainWindow() const { return m_mainWindow; }

    // Installs the menu channel's handler once; later calls do nothing.
    void registerMenuChannel(mirt::platform::BinaryMessenger& messenger);
    [[nodiscard]] bool menuChannelHandlerInstalled() const { return m_menuChannelHandlerInstalled; }

    // Sends one of the four ids to the application; nothing without a window or its engine.
    void invokeMenuChannel(const QString& method);
    void showPreferences();
    void toggleNavigationPanel();
    void togglePropertiesPanel();
    void togglePreviewPanel();
    void showAboutPanel();
    void terminate();

    void indexSyncedMenuItems();
    [[nodiscard]] QAction* syncedMenuItem(const QString& id) const;
    [[nodiscard]] QStringList syncedMenuItemIds() const { return m_syncedMenuItemsById.keys(); }
    // The first item of the menu bar, depth first, whose action name is `action`.
    [[nodiscard]] static QAction* menuItem(const QMenuBar* bar, const QString& action);
    // Every item of a list in depth-first pre-order: each item, then its submenu's items.
    [[nodiscard]] static QList<QAction*> allMenuItems(const QList<QAction*>& items);

    // Applies a "syncMenu" argument.
    void applyMenuSync(const QVariantMap& payload);

private:
    [[nodiscard]] QMenuBar* mainMenu() const;

    QPointer<QMainWindow> m_mainWindow;
    QHash<QString, QPointer<QAction>> m_syncedMenuItemsById;
    bool m_menuChannelHandlerInstalled = false;
};
