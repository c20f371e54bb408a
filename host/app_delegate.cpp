#include "app_delegate.h"

#include "about_panel.h"
#include "main_menu.h"
#include "main_menu_pruning.h"
#include "menu_key_equivalent.h"
#include "platform/method_channel.h"
#include "shell/app_engine_view.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {
AppDelegate* g_instance = nullptr;
// The checked state of a panel toggle as the application last reported it.
constexpr const char* kSyncedCheckedProperty = "syncedChecked";

bool isMapList(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList list = value.toList();
    return std::all_of(list.cbegin(), list.cend(), [](const QVariant& element) {
        return element.typeId() == QMetaType::QVariantMap;
    });
}
} // namespace

const std::array<AppDelegate::SyncedItem, 4>& AppDelegate::syncedItems()
{
    static const std::array<SyncedItem, 4> items{{
        {"openSettings", "showPreferences:"},
        {"toggleNavigation", "toggleNavigationPanel:"},
        {"toggleProperties", "togglePropertiesPanel:"},
        {"togglePreview", "togglePreviewPanel:"},
    }};
    return items;
}

AppDelegate::AppDelegate(QObject* parent) : QObject(parent)
{
    g_instance = this;
}

AppDelegate::~AppDelegate()
{
    if (g_instance == this) {
        g_instance = nullptr;
    }
}

AppDelegate* AppDelegate::instance()
{
    return g_instance;
}

void AppDelegate::applicationWillFinishLaunching()
{
    QApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
}

void AppDelegate::applicationDidFinishLaunching()
{
    MainMenuPruning::removeViewMenuTabBarItems(mainMenu());
    indexSyncedMenuItems();
    if (QMenu* edit = MainMenuPruning::editMenu(mainMenu())) {
        QPointer<QMenu> menu(edit);
        connect(edit, &QMenu::aboutToShow, this, [menu] { MainMenuPruning::menuNeedsUpdate(menu); });
        MainMenuPruning::removeEditMenuSystemTextItems(edit);
    }
}

void AppDelegate::attachMainWindow(QMainWindow& window)
{
    m_mainWindow = &window;
    const QHash<QString, void (AppDelegate::*)()> actions{
        {MainMenu::kAboutAction, &AppDelegate::showAboutPanel},
        {MainMenu::kSettingsAction, &AppDelegate::showPreferences},
        {MainMenu::kQuitAction, &AppDelegate::terminate},
        {MainMenu::kNavigationAction, &AppDelegate::toggleNavigationPanel},
        {MainMenu::kPropertiesAction, &AppDelegate::togglePropertiesPanel},
        {MainMenu::kPreviewAction, &AppDelegate::togglePreviewPanel},
    };
    for (QAction* item : allMenuItems(window.menuBar()->actions())) {
        const auto slot = actions.value(item->objectName());
        if (!slot)
            continue;
        if (item->isCheckable()) {
            // A choice only asks for the toggle; the mark changes when the application reports
            // the panel's new state, so a refused toggle leaves it true.
            QPointer<QAction> guard(item);
            connect(item, &QAction::triggered, this, [guard] {
                if (guard)
                    guard->setChecked(guard->property(kSyncedCheckedProperty).toBool());
            });
        }
        connect(item, &QAction::triggered, this, slot);
    }
}

QMenuBar* AppDelegate::mainMenu() const
{
    return m_mainWindow ? m_mainWindow->menuBar() : nullptr;
}

void AppDelegate::registerMenuChannel(mirt::platform::BinaryMessenger& messenger)
{
    if (m_menuChannelHandlerInstalled) {
        return;
    }
    QPointer<AppDelegate> weakSelf(this);
    mirt::platform::MethodChannel(kMenuChannel, messenger)
        .setMethodCallHandler([weakSelf](const mirt::platform::MethodCall& call) -> QVariant {
            if (!weakSelf)
                return {};
            if (call.method != QLatin1String("syncMenu"))
                throw mirt::platform::MethodChannelError(
                    mirt::platform::MethodChannelError::kNotImplemented, call.method);
            if (call.arguments.typeId() == QMetaType::QVariantMap)
                weakSelf->applyMenuSync(call.arguments.toMap());
            return {};
        });
    m_menuChannelHandlerInstalled = true;
}

void AppDelegate::invokeMenuChannel(const QString& method)
{
    if (!m_mainWindow)
        return;
    auto* engine = qobject_cast<mirt::shell::AppEngineView*>(m_mainWindow->centralWidget());
    if (!engine)
        return;
    mirt::platform::MethodChannel(kMenuChannel, engine->messenger()).invokeMethod(method);
}

void AppDelegate::showPreferences()
{
    invokeMenuChannel(QStringLiteral("openSettings"));
}

void AppDelegate::toggleNavigationPanel()
{
    invokeMenuChannel(QStringLiteral("toggleNavigation"));
}

void AppDelegate::togglePropertiesPanel()
{
    invokeMenuChannel(QStringLiteral("toggleProperties"));
}

void AppDelegate::togglePreviewPanel()
{
    invokeMenuChannel(QStringLiteral("togglePreview"));
}

void AppDelegate::showAboutPanel()
{
    if (m_mainWindow)
        AboutPanel::show(m_mainWindow->centralWidget() ? m_mainWindow->centralWidget()
                                                       : m_mainWindow.data());
}

void AppDelegate::terminate()
{
    // Through the window's close, so that the open note is saved first.
    if (m_mainWindow)
        m_mainWindow->close();
    else
        QApplication::quit();
}

QList<QAction*> AppDelegate::allMenuItems(const QList<QAction*>& items)
{
    QList<QAction*> all;
    for (QAction* item : items) {
        all << item;
        if (const QMenu* submenu = item->menu())
            all << allMenuItems(submenu->actions());
    }
    return all;
}

QAction* AppDelegate::menuItem(const QMenuBar* bar, const QString& action)
{
    if (!bar)
        return nullptr;
    for (QAction* item : allMenuItems(bar->actions())) {
        if (item->objectName() == action)
            return item;
    }
    return nullptr;
}

void AppDelegate::indexSyncedMenuItems()
{
    QHash<QString, QPointer<QAction>> index;
    for (const SyncedItem& row : syncedItems()) {
        if (QAction* item = menuItem(mainMenu(), QString::fromLatin1(row.action)))
            index.insert(QString::fromLatin1(row.id), item);
    }
    m_syncedMenuItemsById = index;
}

QAction* AppDelegate::syncedMenuItem(const QString& id) const
{
    return m_syncedMenuItemsById.value(id);
}

void AppDelegate::applyMenuSync(const QVariantMap& payload)
{
    if (m_syncedMenuItemsById.isEmpty())
        indexSyncedMenuItems();
    if (payload.isEmpty())
        return;
    const QVariant items = payload.value(QStringLiteral("items"));
    if (!isMapList(items))
        return;
    for (const QVariant& element : items.toList()) {
        const QVariantMap item = element.toMap();
        const QVariant id = item.value(QStringLiteral("id"));
        if (item.isEmpty() || id.typeId() != QMetaType::QString)
            continue;
        QAction* native = syncedMenuItem(id.toString());
        if (!native)
            continue;
        const QVariant title = item.value(QStringLiteral("title"));
        if (title.typeId() == QMetaType::QString && !title.toString().isEmpty())
            MenuKeyEquivalent::setTitle(*native, title.toString());
        // A toggle's check mark is the panel's state as the application reports it.
        const QVariant checked = item.value(QStringLiteral("checked"));
        if (native->isCheckable() && checked.typeId() == QMetaType::Bool) {
            native->setProperty(kSyncedCheckedProperty, checked);
            native->setChecked(checked.toBool());
        }
        const QVariant key = item.value(QStringLiteral("keyEquivalent"));
        if (key.typeId() == QMetaType::QVariantMap)
            MenuKeyEquivalent::apply(*native, key.toMap());
        else
            MenuKeyEquivalent::clear(*native);
    }
}
