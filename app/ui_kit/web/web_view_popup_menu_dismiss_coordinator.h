#pragma once

#include "ui_kit/web/web_view_popup_menu_dismiss_bridge.h"

#include <QObject>
#include <QPointer>
#include <QWebEnginePage>
#include <functional>

class QWebEngineView;
class QWidget;

namespace mirt::ui_kit {

// Closes the screen's open popup menu when the user presses inside its web page: while a menu
// is open the page is armed with one-shot capture listeners that call back through the web
// channel. One per web view screen.
//
// Page scripts that open the web channel themselves keep their client in
// `window.__veskoWebChannel`, so that the arming script reuses it instead of taking over the
// transport.
class WebViewPopupMenuDismissCoordinator final : public QObject {
    Q_OBJECT
public:
    // `onDismissRequested` closes the open menu.
    explicit WebViewPopupMenuDismissCoordinator(std::function<void()> onDismissRequested,
                                                QObject* parent = nullptr);

    // Called each time the screen's web view (its page) is created.
    void bindWebViewController(QWebEnginePage* page);
    [[nodiscard]] QWebEnginePage* controller() const { return m_page; }
    [[nodiscard]] bool isHandlerRegistered() const { return m_handlerRegistered; }

    void onPopupMenuOpened();
    void onPopupMenuClosed();
    [[nodiscard]] bool isMenuOpen() const { return m_menuOpen; }

    // The script that arms the page (public for tests that look at the page's state).
    [[nodiscard]] static QString armingScript();

signals:
    // The open state changed.
    void changed();

private:
    void ensureHandlerRegistered();
    void onPageDismiss();
    void setMenuOpen(bool open);

    std::function<void()> m_onDismissRequested;
    QPointer<QWebEnginePage> m_page;
    QPointer<WebViewPopupMenuDismissBridge> m_bridge;
    bool m_menuOpen = false;
    bool m_handlerRegistered = false;
};

// The web view filling its area; the coordinator needs nothing drawn over the page.
[[nodiscard]] QWidget*
stackWebViewWithPopupMenuShield(WebViewPopupMenuDismissCoordinator& coordinator,
                                QWebEngineView* webView);

} // namespace mirt::ui_kit
