#pragma once

#include "ui_kit/app_popup_menu.h"

#include <QPointer>
#include <QToolButton>
#include <functional>

namespace mirt::ui_kit {
class WebViewPopupMenuDismissCoordinator;
} // namespace mirt::ui_kit

namespace mirt::publish {

// The entries below the icon row, in menu order.
enum class PublishPreviewMoreMenuItem { warmRestart, coldRestart, edit, exportSite, deploy, logs };

// The preview frame's "More Actions" button and menu: an icon row (Home, Reload and, in the
// narrow bar, Forward), then restart, reset, edit, export, deploy and logs. An entry whose
// action is empty is shown disabled. A press into the page closes the open menu through the
// dismissal coordinator.
class PublishPreviewMoreMenu final : public QToolButton {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onHome;
        std::function<void()> onReload;
        // Empty: no Forward icon (the wide toolbar has its own button).
        std::function<void()> onForward;
        std::function<bool()> canGoForward;
        std::function<void()> onWarmRestart;
        std::function<void()> onColdRestart;
        std::function<void()> onEditSite;
        std::function<void()> onExport;
        std::function<void()> onDeploy;
        std::function<void()> onOpenLogs;
    };

    // The actions are read each time the menu opens.
    PublishPreviewMoreMenu(ui_kit::WebViewPopupMenuDismissCoordinator& popupMenuDismiss,
                           std::function<Actions()> actions, QWidget* parent = nullptr);
    ~PublishPreviewMoreMenu() override;

    void openMenu();
    void closeMenu();
    [[nodiscard]] ui_kit::AppPopupMenu* openedMenu() const { return m_menu; }

private:
    void run(PublishPreviewMoreMenuItem item);

    ui_kit::WebViewPopupMenuDismissCoordinator& m_popupMenuDismiss;
    std::function<Actions()> m_actionsSource;
    Actions m_actions;
    QPointer<ui_kit::AppPopupMenu> m_menu;
};

} // namespace mirt::publish
