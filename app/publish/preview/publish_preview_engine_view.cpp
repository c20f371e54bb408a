/*
 * Wraps a web engine page so that the preview frame can drive it through a small interface of
 * plain strings. Commands go down to the base view and its history; the page's load, progress and
 * address signals go up to the frame controller. The view owns the page and the profile, but not
 * the controller, which may go first.
 */
#include "publish/preview/publish_preview_engine_view.h"

#include "publish/preview/publish_preview_frame_controller.h"

#include <QPointer>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace mirt::publish {

PublishPreviewEngineView::PublishPreviewEngineView(PublishPreviewFrameController& controller,
                                                   QWidget* parent)
    : QWebEngineView(parent), m_profile(new QWebEngineProfile(this))
{
    setObjectName(QStringLiteral("PublishPreviewWebView"));
    auto* page = new QWebEnginePage(m_profile, this);
    setPage(page);
    // Page signals can still arrive after the controller is gone; the guard is then null and the
    // event is dropped.
    QPointer<PublishPreviewFrameController> target(&controller);
    connect(page, &QWebEnginePage::loadingChanged, this,
            [target](const QWebEngineLoadingInfo& info) {
                if (!target)
                    return;
                const QString url = info.url().toString();
                switch (info.status()) {
                case QWebEngineLoadingInfo::LoadStartedStatus:
                    target->onLoadStarted(url);
                    break;
                // A stopped load is reported like a finished one, so the controller hears of an
                // end either way.
                case QWebEngineLoadingInfo::LoadSucceededStatus:
                case QWebEngineLoadingInfo::LoadStoppedStatus:
                    target->onLoadStopped(url);
                    break;
                case QWebEngineLoadingInfo::LoadFailedStatus:
                    // Only the main frame reports here.
                    target->onLoadError(url, true, info.errorString());
                    break;
                }
            });
    connect(page, &QWebEnginePage::loadProgress, this, [target](int percent) {
        if (target)
            target->onLoadProgress(percent);
    });
    connect(page, &QWebEnginePage::urlChanged, this, [target](const QUrl& url) {
        if (target)
            target->onHistoryUpdated(url.toString());
    });
}

// Page and profile are both children of the view, and Qt deletes children in the order they were
// added, which would take the profile first.
PublishPreviewEngineView::~PublishPreviewEngineView()
{
    // The page must go before the profile it was made with.
    delete page();
}

void PublishPreviewEngineView::load(const QString& url)
{
    QWebEngineView::load(QUrl(url));
}

void PublishPreviewEngineView::reload()
{
    // The base class has to be named: a plain reload() would call this override again without end.
    QWebEngineView::reload();
}

bool PublishPreviewEngineView::canGoBack() const
{
    return history()->canGoBack();
}

bool PublishPreviewEngineView::canGoForward() const
{
    return history()->canGoForward();
}

void PublishPreviewEngineView::goBack()
{
    back();
}

void PublishPreviewEngineView::goForward()
{
    forward();
}

QString PublishPreviewEngineView::title() const
{
    const QString read = QWebEngineView::title();
    // A page without a title reports its address instead.
    if (read == url().toString() || read == url().toString(QUrl::RemoveScheme))
        return {};
    return read;
}

// Returning this view loads the new window's page here; a null result would drop the request.
QWebEngineView* PublishPreviewEngineView::createWindow(QWebEnginePage::WebWindowType)
{
    return this;
}

} // namespace mirt::publish
