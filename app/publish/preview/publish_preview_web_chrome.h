#pragma once

#include "publish/preview/publish_preview_timer_source.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QGraphicsOpacityEffect;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPropertyAnimation;
class QToolButton;
class QWebEnginePage;

namespace mirt::platform {
class AddressOpener;
}
namespace mirt::ui_kit {
class WebViewPopupMenuDismissCoordinator;
}

namespace mirt::publish {

class PublishPreviewFrameController;
class PublishPreviewMoreMenu;
class PublishPreviewWebView;

// What the preview surface hands the frame; replaced whole on every change of the preview
// state. An empty action leaves its menu entry disabled.
struct PublishPreviewWebChromeConfig {
    QString siteRootUrl;
    QString initialUrl;
    std::function<void()> onClose;
    std::function<void()> onWarmRestart;
    std::function<void()> onColdRestart;
    std::function<void()> onEditSite;
    std::function<void()> onExport;
    std::function<void()> onDeploy;
    std::function<void()> onOpenLogs;
    // Shown before the menu button while the site deploys; its press runs `onDeploy`.
    bool showDeployIndicator = false;
    int tabReturnReloadNonce = 0;
    int editorSaveReloadNonce = 0;
};

// The browser frame of a running site preview: the web view under a toolbar (wide windows:
// Close, Back, Forward, the address that opens in the system browser, the deploy indicator and
// the more menu) or a compact bar (narrow: Close, title and address, Back, the indicator and
// the menu with Forward), with a thin loading bar. It reloads at once when the user returns to
// the publish tab and 300 ms after a note save. One frame per preview start or restart.
class PublishPreviewWebChrome final : public QWidget {
    Q_OBJECT
public:
    struct CreatedView {
        QWidget* widget = nullptr;
        PublishPreviewWebView* view = nullptr;
        // For closing the open menu on a press into the page; none for fakes.
        QWebEnginePage* page = nullptr;
    };
    // Builds the web view over the controller, which it feeds the view's events.
    using WebViewFactory =
        std::function<CreatedView(PublishPreviewFrameController& controller, QWidget* parent)>;

    struct Services {
        std::shared_ptr<PublishPreviewTimerSource> timers;
        // Empty: a PublishPreviewEngineView loading `initialUrl`.
        WebViewFactory createWebView;
        platform::AddressOpener* addressOpener = nullptr;
    };

    static constexpr int kWideWidth = 600;
    static constexpr int kLoadingBarHeight = 2;
    static constexpr int kLoadingFadeMs = 160;

    PublishPreviewWebChrome(PublishPreviewWebChromeConfig config, Services services,
                            QWidget* parent = nullptr);
    ~PublishPreviewWebChrome() override;

    // A new configuration from the parent: changed reload counters reload the page.
    void setConfig(PublishPreviewWebChromeConfig config);

    [[nodiscard]] PublishPreviewFrameController& controller() const { return *m_controller; }
    [[nodiscard]] QWidget* webViewWidget() const { return m_webViewWidget; }
    [[nodiscard]] bool isWide() const { return m_wide; }
    [[nodiscard]] PublishPreviewMoreMenu* moreMenu() const;
    [[nodiscard]] QProgressBar* loadingBar() const { return m_loadingBar; }
    // Opens the shown address in the default browser (web addresses only).
    void openCurrentUrlInSystemBrowser();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildBars();
    void applyLayoutForWidth();
    void refreshFromController();
    [[nodiscard]] QToolButton* barButton(const QString& objectName, int iconKind,
                                         const QString& tooltip);

    PublishPreviewWebChromeConfig m_config;
    Services m_services;
    PublishPreviewFrameController* m_controller;
    ui_kit::WebViewPopupMenuDismissCoordinator* m_popupMenuDismiss;
    QWidget* m_webViewWidget = nullptr;
    QWidget* m_wideBar = nullptr;
    QWidget* m_narrowBar = nullptr;
    QToolButton* m_wideBack = nullptr;
    QToolButton* m_wideForward = nullptr;
    QToolButton* m_narrowBack = nullptr;
    QLabel* m_address = nullptr;
    QHBoxLayout* m_titleHolder = nullptr;
    QWidget* m_titleArea = nullptr;
    PublishPreviewMoreMenu* m_wideMenu = nullptr;
    PublishPreviewMoreMenu* m_narrowMenu = nullptr;
    QWidget* m_wideIndicator = nullptr;
    QWidget* m_narrowIndicator = nullptr;
    QProgressBar* m_loadingBar = nullptr;
    QGraphicsOpacityEffect* m_loadingOpacity = nullptr;
    QPropertyAnimation* m_loadingFade = nullptr;
    bool m_wide = true;
    QString m_shownTitleKey;
};

} // namespace mirt::publish
