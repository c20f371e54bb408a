#pragma once

#include "publish/preview/publish_preview_timer_source.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace mirt::publish {

class PublishPreviewWebView;

// The browser frame's behaviour without its widgets: the shown address and title, the loading
// bar, the history buttons and when the page reloads. The frame feeds it the web view's events;
// it talks back to the view through PublishPreviewWebView. One per frame, GUI thread only;
// destroying it cancels every timer.
class PublishPreviewFrameController final : public QObject {
    Q_OBJECT
public:
    static constexpr int kHistorySyncQuietMs = 40;
    static constexpr int kBarHideMs = 300;
    static constexpr int kLoadCapMs = 12000;
    static constexpr int kHistoryNavigationMs = 300;
    static constexpr int kSaveReloadDelayMs = 300;
    static constexpr double kLoadStartProgress = 0.05;

    PublishPreviewFrameController(QString siteRootUrl, const QString& initialUrl,
                                  int tabReturnReloadNonce, int editorSaveReloadNonce,
                                  std::shared_ptr<PublishPreviewTimerSource> timers,
                                  QObject* parent = nullptr);
    ~PublishPreviewFrameController() override;

    // Web view events.
    void onWebViewCreated(PublishPreviewWebView* view);
    void onLoadStarted(const QString& url);
    void onLoadProgress(int percent);
    void onLoadStopped(const QString& url);
    void onHistoryUpdated(const QString& url);
    // `mainFrame` none: the view did not say, treated as the main frame.
    void onLoadError(const QString& url, std::optional<bool> mainFrame, const QString& description);

    // Actions; each does nothing before the view exists.
    void reload();
    void loadSiteRoot();
    void goBack();
    void goForward();

    // The parent's new counters: a tab return reloads at once, else a save 300 ms later.
    void applyReloadNonces(int tabReturnReloadNonce, int editorSaveReloadNonce);

    [[nodiscard]] const QString& currentUrl() const { return m_currentUrl; }
    [[nodiscard]] const std::optional<QString>& pageTitle() const { return m_pageTitle; }
    [[nodiscard]] double loadProgress() const { return m_loadProgress; }
    [[nodiscard]] bool canGoBack() const { return m_canGoBack; }
    [[nodiscard]] bool canGoForward() const { return m_canGoForward; }
    [[nodiscard]] bool isPageLoading() const { return m_isPageLoading; }
    [[nodiscard]] bool isHistoryNavigationActive() const { return m_historyNavigationActive; }
    [[nodiscard]] int navigationSyncSeq() const { return m_navigationSyncSeq; }
    [[nodiscard]] PublishPreviewWebView* view() const { return m_view; }

signals:
    // Something shown changed (address, title, bar, history buttons).
    void changed();

private:
    void markPageLoading();
    void applyLoadProgress(int percent);
    void finishPageLoad(const std::optional<QString>& url);
    void clearLoadingProgress();
    void applyUrl(const QString& url);
    void navigateHistory(bool back);
    void beginHistoryNavigation();
    void requestNavigationStateSync();
    void syncNavigationState();
    void setProgress(double progress);

    QString m_siteRootUrl;
    QString m_currentUrl;
    std::optional<QString> m_pageTitle;
    PublishPreviewWebView* m_view = nullptr;
    double m_loadProgress = 0;
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    int m_navigationSyncSeq = 0;
    bool m_isPageLoading = false;
    bool m_historyNavigationActive = false;
    int m_tabReturnReloadNonce;
    int m_editorSaveReloadNonce;
    std::shared_ptr<PublishPreviewTimerSource> m_timers;
    std::unique_ptr<PublishPreviewTimer> m_historySyncTimer;
    std::unique_ptr<PublishPreviewTimer> m_barHideTimer;
    std::unique_ptr<PublishPreviewTimer> m_loadCapTimer;
    std::unique_ptr<PublishPreviewTimer> m_historyNavigationTimer;
    std::unique_ptr<PublishPreviewTimer> m_saveReloadTimer;
};

} // namespace mirt::publish
