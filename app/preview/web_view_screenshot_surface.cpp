#include "preview/web_view_screenshot_surface.h"

#include "platform/clock.h"
#include "platform/frame_scheduler.h"
#include "preview/callback_awaiter.h"
#include "preview/preview_font_services.h"
#include "preview/preview_page_bridge.h"
#include "preview/preview_page_script_error.h"
#include "preview/preview_page_scripts.h"
#include "preview/preview_web_page.h"
#include "preview/preview_web_view.h"
#include "preview/web_view_load_check.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <chrono>
#include <memory>

namespace mirt::preview {

WebViewScreenshotSurface::WebViewScreenshotSurface(QWidget* context, const QString& html, int width,
                                                   int viewportHeight)
    : m_width(width)
{
    m_view = new PreviewWebView(PreviewWebView::Options{.disableHorizontalScroll = true,
                                                        .disableVerticalScroll = true},
                                nullptr);
    m_view->setObjectName(QStringLiteral("WebViewScreenshotView"));
    // Rendered and grabbable, yet never mapped: nothing flickers and no input reaches it.
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->setAttribute(Qt::WA_QuitOnClose, false);
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_view->setFocusPolicy(Qt::NoFocus);
    if (context != nullptr && context->window() != nullptr && context->window()->screen() != nullptr)
        m_view->setScreen(context->window()->screen());
    m_view->resize(width, viewportHeight);
    // A capture cut short by quitting must not leave its page behind the preview profile.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m_view,
                     [view = m_view] { delete view.data(); });
    m_view->show();
    PreviewWebPage* page = m_view->previewPage();
    page->loadHtml(html);
    const QUrl served = page->servedPageUrl();
    std::shared_ptr<bool> loaded = m_pageLoaded;
    QObject::connect(page, &QWebEnginePage::loadFinished, page, [page, served, loaded](bool) {
        if (page->url() == served)
            *loaded = true;
    });
}

WebViewScreenshotSurface::~WebViewScreenshotSurface()
{
    remove();
}

std::shared_ptr<ScreenshotSurface> WebViewScreenshotSurface::make(QWidget* context, const QString& html,
                                                                  int width, int viewportHeight)
{
    return std::make_shared<WebViewScreenshotSurface>(context, html, width, viewportHeight);
}

PreviewWebView* WebViewScreenshotSurface::view() const
{
    return m_view;
}

bool WebViewScreenshotSurface::hasController() const
{
    return m_view && m_view->previewPage() != nullptr;
}

void WebViewScreenshotSurface::setReadyHandler(ReadyHandler handler)
{
    if (m_view)
        m_view->previewPage()->bridge()->addJavaScriptHandler(QString::fromLatin1(kReadyHandler),
                                                              std::move(handler));
}

QCoro::Task<std::optional<QString>> WebViewScreenshotSurface::waitUntilLoaded(platform::Clock& clock,
                                                                             std::optional<QString> fontId)
{
    QPointer<QWebEnginePage> page = m_view ? m_view->previewPage() : nullptr;
    // Until the note's page has committed, the view still holds a blank page that reads as
    // complete; the load check proper starts once the note's page has finished loading.
    const std::shared_ptr<bool> loaded = m_pageLoaded;
    const qint64 start = clock.currentMSecsSinceEpoch();
    while (page && !*loaded && clock.currentMSecsSinceEpoch() - start < WebViewLoadCheck::kTimeoutMs)
        co_await CallbackAwaiter<bool>([&clock](auto done) {
            auto holder = std::make_shared<std::unique_ptr<platform::SingleShotTimer>>();
            *holder = clock.startSingleShot(std::chrono::milliseconds(WebViewLoadCheck::kPollIntervalMs),
                                            [holder, done]() mutable {
                                                auto keep = std::move(*holder);
                                                done(true);
                                            });
        });
    auto reported = std::make_shared<std::optional<QString>>();
    WebViewLoadCheck::Callbacks callbacks;
    callbacks.onComplete = [fontId](QWebEnginePage* loaded) -> QCoro::Task<void> {
        co_await PreviewFontServices::instance().applyPreviewFontCssToWebView(loaded, fontId);
    };
    callbacks.showError = [reported](const QString& message) { *reported = message; };
    co_await WebViewLoadCheck::checkWebViewLoadComplete(page, true, std::move(callbacks), clock, false);
    co_return *reported;
}

QCoro::Task<QVariant> WebViewScreenshotSurface::evaluate(QString script)
{
    return PreviewPageScripts::evaluate(m_view ? m_view->previewPage() : nullptr, std::move(script));
}

void WebViewScreenshotSurface::setViewportHeight(int height)
{
    if (m_view)
        m_view->resize(m_width, height);
}

QCoro::Task<void> WebViewScreenshotSurface::nextFrame()
{
    co_await platform::afterFrame(m_view.data());
}

QByteArray WebViewScreenshotSurface::grabPng()
{
    if (!m_view)
        return {};
    const QPixmap picture = m_view->grab();
    if (picture.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG", 100))
        return {};
    return bytes;
}

void WebViewScreenshotSurface::remove()
{
    if (m_view) {
        m_view->previewPage()->bridge()->removeJavaScriptHandler(QString::fromLatin1(kReadyHandler));
        m_view->hide();
        m_view->deleteLater();
    }
    m_view.clear();
}

} // namespace mirt::preview
