#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QGraphicsOpacityEffect;
class QProgressBar;
class QPropertyAnimation;
class QToolButton;
class QWebEngineProfile;
class QWebEngineView;

namespace mirt::platform {
class AddressOpener;
class Clock;
class SingleShotTimer;
} // namespace mirt::platform
namespace mirt::ui_kit {
class RoutePageAppBar;
class WebViewChromeTitleArea;
class WebViewPopupMenuDismissCoordinator;
} // namespace mirt::ui_kit

namespace mirt::preview {

// The in-app browser page of the route "webBrowser": a small frame around a web view with a
// close button, the page title and address, a back button, a More Actions menu (forward,
// reload, open in the system browser, copy the address) and a thin loading bar.
class WebBrowserScreen final : public QWidget {
    Q_OBJECT
public:
    enum class MenuItem { openInSystemBrowser, copyUrl };
    static constexpr int kLoadingBarHeight = 2;
    static constexpr int kLoadingFadeMs = 160;
    static constexpr int kProgressResetMs = 300;

    // `onClose` leaves the page (the router's pop); `clock` times the loading bar's reset.
    WebBrowserScreen(const QString& url, platform::AddressOpener& opener, platform::Clock& clock,
                     std::function<void()> onClose, QWidget* parent = nullptr);

    // Only web pages leave for the system browser: other schemes (file, custom handlers) could
    // reach local files or other programs.
    [[nodiscard]] static bool isSystemBrowserAddress(const QUrl& address);
    ~WebBrowserScreen() override;

    [[nodiscard]] const QString& currentUrl() const { return m_currentUrl; }
    [[nodiscard]] const QString& pageTitle() const { return m_pageTitle; }
    [[nodiscard]] double progress() const { return m_progress; }
    [[nodiscard]] bool canGoBack() const { return m_canGoBack; }
    [[nodiscard]] bool canGoForward() const { return m_canGoForward; }
    [[nodiscard]] QWebEngineView* webView() const { return m_webView; }
    [[nodiscard]] QToolButton* backButton() const { return m_back; }
    [[nodiscard]] QToolButton* moreButton() const { return m_more; }
    [[nodiscard]] QWidget* openMenu() const { return m_openMenu; }
    [[nodiscard]] double loadingBarOpacity() const;
    [[nodiscard]] ui_kit::WebViewChromeTitleArea* titleArea() const { return m_titleArea; }

    void goBack();
    void goForward();
    void reloadPage();
    void copyUrl();
    void openInSystemBrowser();
    void openMoreMenu();

private:
    void setProgress(double progress);
    void takeAddress(const QString& address);
    void refreshTitleArea();
    void onLoadFinished();
    void syncNavigationState();

    platform::AddressOpener& m_opener;
    platform::Clock& m_clock;
    std::unique_ptr<platform::SingleShotTimer> m_progressReset;
    std::function<void()> m_onClose;
    QString m_currentUrl;
    QString m_pageTitle;
    double m_progress = 0;
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    ui_kit::RoutePageAppBar* m_appBar = nullptr;
    ui_kit::WebViewChromeTitleArea* m_titleArea = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_more = nullptr;
    QProgressBar* m_loadingBar = nullptr;
    QGraphicsOpacityEffect* m_loadingOpacity = nullptr;
    QPropertyAnimation* m_loadingFade = nullptr;
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_webView = nullptr;
    ui_kit::WebViewPopupMenuDismissCoordinator* m_popupMenuDismiss = nullptr;
    QPointer<QWidget> m_openMenu;
};

} // namespace mirt::preview
