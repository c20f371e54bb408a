/*
 * Turns web view events and user actions into the address, title, loading bar and history button
 * state that the frame shows. A load start, reload or jump to the site root raises the bar,
 * progress events move it, and a stop, a main-frame error, 100 percent or the time cap fills it
 * and then hides it. Going back or forward opens a short window in which the bar stays hidden.
 * Both flows share m_isPageLoading, m_historyNavigationActive and the timers, and changed() is
 * emitted only when a shown value really differs.
 */
#include "publish/preview/publish_preview_frame_controller.h"

#include "platform/logging.h"
#include "publish/preview/publish_preview_web_view.h"

#include <algorithm>

MIRT_LOGGING_CATEGORY(lcPreviewFrame, "mirt.publish.preview_frame")

namespace mirt::publish {

// The starting nonces are only a baseline: applyReloadNonces() reloads when a later value differs
// from them. The timers are created from m_timers, so that member has to stay declared before them
// in the class.
PublishPreviewFrameController::PublishPreviewFrameController(
    QString siteRootUrl, const QString& initialUrl, int tabReturnReloadNonce,
    int editorSaveReloadNonce, std::shared_ptr<PublishPreviewTimerSource> timers, QObject* parent)
    : QObject(parent), m_siteRootUrl(std::move(siteRootUrl)), m_currentUrl(initialUrl.trimmed()),
      m_tabReturnReloadNonce(tabReturnReloadNonce), m_editorSaveReloadNonce(editorSaveReloadNonce),
      m_timers(timers ? std::move(timers) : PublishPreviewTimerSource::standard()),
      m_historySyncTimer(m_timers->create()), m_barHideTimer(m_timers->create()),
      m_loadCapTimer(m_timers->create()), m_historyNavigationTimer(m_timers->create()),
      m_saveReloadTimer(m_timers->create())
{
}

PublishPreviewFrameController::~PublishPreviewFrameController()
{
    // The timer callbacks capture this, so none may stay pending once the controller is gone.
    m_historySyncTimer->cancel();
    m_barHideTimer->cancel();
    m_loadCapTimer->cancel();
    m_historyNavigationTimer->cancel();
    m_saveReloadTimer->cancel();
}

void PublishPreviewFrameController::onWebViewCreated(PublishPreviewWebView* view)
{
    m_view = view;
    syncNavigationState();
}

void PublishPreviewFrameController::onLoadStarted(const QString& url)
{
    applyUrl(url);
    markPageLoading();
}

void PublishPreviewFrameController::onLoadProgress(int percent)
{
    applyLoadProgress(percent);
}

void PublishPreviewFrameController::onLoadStopped(const QString& url)
{
    // Starts as none, so an empty title or a failed read clears the previous page's title instead
    // of leaving it beside the new address.
    std::optional<QString> title;
    if (m_view != nullptr) {
        try {
            const QString read = m_view->title();
            if (!read.isEmpty())
                title = read;
        } catch (...) {
            qCWarning(lcPreviewFrame).noquote()
                << QStringLiteral("Reading the preview page title failed: ") +
                       platform::Logging::describe(std::current_exception());
        }
    }
    if (m_pageTitle != title) {
        m_pageTitle = title;
        emit changed();
    }
    finishPageLoad(url);
    requestNavigationStateSync();
}

void PublishPreviewFrameController::onHistoryUpdated(const QString& url)
{
    applyUrl(url);
    requestNavigationStateSync();
}

void PublishPreviewFrameController::onLoadError(const QString& url, std::optional<bool> mainFrame,
                                                const QString& description)
{
    qCWarning(lcPreviewFrame).noquote()
        << QStringLiteral("Publish preview WebView error: ") + description;
    // A failed subframe leaves the bar alone, because the main page may still be loading.
    if (mainFrame.value_or(true))
        finishPageLoad(url);
}

void PublishPreviewFrameController::reload()
{
    if (m_view == nullptr)
        return;
    markPageLoading();
    m_view->reload();
}

void PublishPreviewFrameController::loadSiteRoot()
{
    const QString root = m_siteRootUrl.trimmed();
    if (m_view == nullptr || root.isEmpty())
        return;
    markPageLoading();
    try {
        m_view->load(root);
    } catch (...) {
        platform::Logging::logFailure(lcPreviewFrame(),
                                      QStringLiteral("Preview failed to go back to the home page"),
                                      std::current_exception());
        // The load never began, so the bar raised above is taken down at once rather than staying
        // until the 12 second cap. The shown address remains the old one.
        clearLoadingProgress();
        return;
    }
    // The address switches as soon as the load is accepted, without waiting for the view to report
    // it; the later event with the same URL then changes nothing.
    if (root != m_currentUrl) {
        m_currentUrl = root;
        emit changed();
    }
}

void PublishPreviewFrameController::goBack()
{
    navigateHistory(true);
}

void PublishPreviewFrameController::goForward()
{
    navigateHistory(false);
}

void PublishPreviewFrameController::applyReloadNonces(int tabReturnReloadNonce,
                                                      int editorSaveReloadNonce)
{
    const bool tabReturned = tabReturnReloadNonce != m_tabReturnReloadNonce;
    const bool saved = editorSaveReloadNonce != m_editorSaveReloadNonce;
    m_tabReturnReloadNonce = tabReturnReloadNonce;
    m_editorSaveReloadNonce = editorSaveReloadNonce;
    // A tab return wins over a save: the pending save reload is cancelled, since this immediate
    // reload already covers it. If both counters moved in one call, the page reloads once.
    if (tabReturned) {
        m_saveReloadTimer->cancel();
        reload();
        return;
    }
    if (saved)
        m_saveReloadTimer->start(kSaveReloadDelayMs, [this] { reload(); });
}

void PublishPreviewFrameController::markPageLoading()
{
    if (m_historyNavigationActive)
        return;
    m_isPageLoading = true;
    // A hide still pending from the previous page would set the new page's bar to 0 in the middle
    // of its load.
    m_barHideTimer->cancel();
    m_loadCapTimer->cancel();
    // Ends the bar for a page that never reports a stop. No URL is passed, so the shown address
    // stays as it is.
    m_loadCapTimer->start(kLoadCapMs, [this] {
        if (!m_isPageLoading)
            return;
        qCWarning(lcPreviewFrame)
            << "Preview page did not finish loading within 12 seconds, hiding the progress bar";
        finishPageLoad(std::nullopt);
    });
    setProgress(kLoadStartProgress);
}

void PublishPreviewFrameController::applyLoadProgress(int percent)
{
    if (m_historyNavigationActive || !m_isPageLoading)
        return;
    // For example, 45 percent gives 0.45, and values outside 0 to 100 are clamped. At 100 the load
    // counts as finished without waiting for the stop event, and further progress is ignored until
    // the next load start.
    setProgress(std::clamp(percent / 100.0, 0.0, 1.0));
    if (percent > 99)
        finishPageLoad(std::nullopt);
}

void PublishPreviewFrameController::finishPageLoad(const std::optional<QString>& url)
{
    if (url)
        applyUrl(*url);
    if (m_historyNavigationActive) {
        clearLoadingProgress();
        return;
    }
    m_isPageLoading = false;
    m_loadCapTimer->cancel();
    // The full bar stays for 300 ms before it drops to 0. A page often finishes twice, first at
    // 100 percent and then with the stop event; if the bar is already back at 0 by then, it does
    // not flash again.
    if (m_loadProgress > 0) {
        setProgress(1);
        m_barHideTimer->start(kBarHideMs, [this] { setProgress(0); });
    }
}

void PublishPreviewFrameController::clearLoadingProgress()
{
    m_barHideTimer->cancel();
    m_loadCapTimer->cancel();
    m_isPageLoading = false;
    setProgress(0);
}

void PublishPreviewFrameController::applyUrl(const QString& url)
{
    if (url.isEmpty() || url == m_currentUrl)
        return;
    m_currentUrl = url;
    emit changed();
}

void PublishPreviewFrameController::navigateHistory(bool back)
{
    if (m_view == nullptr)
        return;
    // Asks the view itself, because m_canGoBack and m_canGoForward can lag behind it by the sync
    // delay.
    const bool can = back ? m_view->canGoBack() : m_view->canGoForward();
    if (!can)
        return;
    beginHistoryNavigation();
    if (back)
        m_view->goBack();
    else
        m_view->goForward();
    requestNavigationStateSync();
}

void PublishPreviewFrameController::beginHistoryNavigation()
{
    // Set before the view is told to move, so a load start reported during that call already finds
    // it and raises no bar. The flag drops after 300 ms, and the buttons are then read again.
    m_historyNavigationActive = true;
    clearLoadingProgress();
    m_historyNavigationTimer->start(kHistoryNavigationMs, [this] {
        m_historyNavigationActive = false;
        requestNavigationStateSync();
    });
}

void PublishPreviewFrameController::requestNavigationStateSync()
{
    if (m_view == nullptr)
        return;
    m_historySyncTimer->start(kHistorySyncQuietMs, [this] { syncNavigationState(); });
}

void PublishPreviewFrameController::syncNavigationState()
{
    if (m_view == nullptr)
        return;
    // Counts every attempt made with a view, including those that fail or find nothing new.
    ++m_navigationSyncSeq;
    // Both answers go into locals first, so if the second read throws, the two buttons keep their
    // old, matching state.
    bool back = m_canGoBack;
    bool forward = m_canGoForward;
    try {
        back = m_view->canGoBack();
        forward = m_view->canGoForward();
    } catch (...) {
        platform::Logging::logFailure(lcPreviewFrame(),
                                      QStringLiteral("Reading the preview history state failed"),
                                      std::current_exception());
        return;
    }
    if (back == m_canGoBack && forward == m_canGoForward)
        return;
    m_canGoBack = back;
    m_canGoForward = forward;
    emit changed();
}

void PublishPreviewFrameController::setProgress(double progress)
{
    if (progress == m_loadProgress)
        return;
    m_loadProgress = progress;
    emit changed();
}

} // namespace mirt::publish
