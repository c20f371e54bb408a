#pragma once

#include "ui_kit/app_icons.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;

namespace mirt::ui_kit {

class AppPopupMenu;

// One small icon button of the row (Forward, Reload, …).
struct WebViewMoreMenuIconAction {
    AppIcon icon = AppIcon::refresh;
    QString tooltip;
    std::function<void()> onPressed;
    bool enabled = true;
};

// A row of small icon buttons as the first entry of a web view's more-actions menu. Pressing
// an enabled button closes the menu first and then acts; a disabled one does nothing.
class WebViewMoreMenuIconRow final : public QWidget {
    Q_OBJECT
public:
    WebViewMoreMenuIconRow(AppPopupMenu* menu, QList<WebViewMoreMenuIconAction> actions,
                           QWidget* parent = nullptr);

    [[nodiscard]] QList<QToolButton*> buttons() const { return m_buttons; }

private:
    void press(int index);

    QPointer<AppPopupMenu> m_menu;
    QList<WebViewMoreMenuIconAction> m_actions;
    QList<QToolButton*> m_buttons;
};

} // namespace mirt::ui_kit
