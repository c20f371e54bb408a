#include "preview/preview_web_content.h"

#include "analytics/analytics_service.h"
#include "core_bridge/core_lib.h"
#include "platform/localized_text.h"
#include "platform/readable_error.h"
#include "platform/system_address_opener.h"
#include "platform/system_clock.h"
#include "preview/preview_font_services.h"
#include "preview/preview_loading_cover.h"
#include "preview/preview_page_builder.h"
#include "preview/preview_web_page.h"
#include "preview/preview_web_view.h"
#include "preview/web_view_load_check.h"
#include "preview/web_view_pool.h"

#include <QLoggingCategory>
#include <QStackedLayout>
#include <QWebEngineLoadingInfo>
#include <exception>

Q_LOGGING_CATEGORY(lcPreviewContent, "mirt.preview.content")

namespace mirt::preview {

namespace {

platform::Clock& systemClock()
{
    static platform::SystemClock clock;
    return clock;
}

platform::AddressOpener& systemOpener()
{
    static platform::SystemAddressOpener opener;
    return opener;
}

// The engine's code for a load that a newer one replaced; not a failure to show.
constexpr int kAbortedErrorCode = -3;

} // namespace

PreviewWebContent::PreviewWebContent(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options))
{
    m_stack = new QStackedLayout(this);
    m_stack->setStackingMode(QStackedLayout::StackAll);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_cover = new PreviewLoadingCover(m_options.brightness, this);
    m_cover->hide();
    mountView();
}

PreviewWebContent::~PreviewWebContent()
{
    disconnectPage();
    if (m_view)
        m_view->removeEventFilter(this);
    // The view belongs to the pool: the next surface mounts it again.
    if (m_view && m_view->parentWidget() == this) {
        m_stack->removeWidget(m_view);
        WebViewPool::instance().release(m_view);
    }
}

PreviewWebPage* PreviewWebContent::page() const
{
    return m_view ? m_view->previewPage() : nullptr;
}

void PreviewWebContent::mountView()
{
    platform::AddressOpener* opener = m_options.opener ? m_options.opener : &systemOpener();
    bool created = false;
    m_view = WebViewPool::instance().viewForKey(m_options.webViewKey, opener, &created);
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_cover);
    m_view->show();
    m_view->installEventFilter(this);
    connectPage();
    PreviewWebPage* controller = m_view->previewPage();
    if (m_options.onWebViewCreated)
        m_options.onWebViewCreated(controller);
    if (created)
        WebViewPool::instance().setController(controller);
    (void)loadPage();
}

bool PreviewWebContent::eventFilter(QObject* watched, QEvent* event)
{
    // Another surface took the shared view: its page's reports are that surface's now.
    if (watched == m_view && event->type() == QEvent::ParentChange &&
        m_view->parentWidget() != this) {
        disconnectPage();
        m_view->removeEventFilter(this);
        setLoading(false);
    }
    return QWidget::eventFilter(watched, event);
}

void PreviewWebContent::connectPage()
{
    disconnectPage();
    PreviewWebPage* target = page();
    if (target == nullptr)
        return;
    m_connections << connect(target, &QWebEnginePage::loadFinished, this,
                             &PreviewWebContent::onLoadFinished);
    m_connections << connect(
        target, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            // Only the main frame reports here; a resource of the page fails silently.
            if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus ||
                info.errorCode() == kAbortedErrorCode)
                return;
            qCDebug(lcPreviewContent).noquote()
                << "onReceivedError: " + info.errorString() + ", request: " + info.url().toString();
            showError(platform::localized("Failed to load resource: ", "加载资源出错: ") +
                      info.errorString());
            setLoading(false);
        });
    m_pageDiscarded = target->lifecycleState() == QWebEnginePage::LifecycleState::Discarded;
    m_connections << connect(target, &QWebEnginePage::lifecycleStateChanged, this,
                             [this](QWebEnginePage::LifecycleState state) {
                                 if (state == QWebEnginePage::LifecycleState::Discarded) {
                                     m_pageDiscarded = true;
                                 } else if (state == QWebEnginePage::LifecycleState::Active &&
                                            m_pageDiscarded) {
                                     // The engine reloads the last address, which may be an
                                     // older text or an empty live shell: build it afresh.
                                     m_pageDiscarded = false;
                                     (void)loadPage();
                                 }
                             });
    m_connections << connect(target, &QWebEnginePage::scrollPositionChanged, this,
                             [this](const QPointF& position) {
                                 if (m_options.setShowBackToTop)
                                     m_options.setShowBackToTop(position.y() > kBackToTopThreshold);
                             });
}

void PreviewWebContent::disconnectPage()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

void PreviewWebContent::reload(const QString& markdown, ui_kit::AppBrightness brightness)
{
    m_options.markdown = markdown;
    m_options.brightness = brightness;
    m_cover->setBrightness(brightness);
    (void)loadPage();
}

void PreviewWebContent::setBrightness(ui_kit::AppBrightness brightness)
{
    if (brightness == m_options.brightness)
        return;
    m_options.brightness = brightness;
    m_cover->setBrightness(brightness);
    if (PreviewWebPage* target = page())
        target->runJavaScript(PreviewPageBuilder::brightnessScript(brightness));
}

QCoro::Task<QString> PreviewWebContent::buildPageText()
{
    const std::optional<QString> fontId =
        m_options.readFontId ? m_options.readFontId() : PreviewFontServices::instance().currentFontId();
    const QString fontHead =
        co_await PreviewFontServices::instance().buildPreviewFontHeadPiece(fontId);
    if (m_options.isEditorAttached)
        co_return co_await PreviewPageBuilder::tarbekMarkdownPreviewShellHtml(m_options.brightness,
                                                                              fontHead);
    core_bridge::CoreLibApi& core = m_options.core ? m_options.core() : core_bridge::coreApi();
    co_return co_await PreviewPageBuilder::tarbekMarkdownToHtml(core, m_options.markdown,
                                                                m_options.brightness, fontHead);
}

QCoro::Task<void> PreviewWebContent::loadPage()
{
    QPointer<PreviewWebContent> self(this);
    const quint64 generation = ++m_loadGeneration;
    m_building = true;
    setLoading(true);
    QString text;
    QString failure;
    try {
        text = co_await buildPageText();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (!self || generation != m_loadGeneration)
        co_return;
    m_building = false;
    if (!failure.isEmpty()) {
        // The view keeps the page it had.
        qCWarning(lcPreviewContent) << "building the preview page failed:" << failure;
        showError(platform::localized("Failed to convert Markdown: ", "转换 Markdown 失败: ") +
                  platform::readableError(failure));
        analytics::AnalyticsService::instance().trackFailure(
            QStringLiteral("preview_fail"), {{QStringLiteral("stage"), QStringLiteral("convert")}},
            std::make_exception_ptr(std::runtime_error(failure.toStdString())), failure);
        setLoading(false);
        co_return;
    }
    if (PreviewWebPage* target = page()) {
        // A discarded page wakes first; what it reloads on waking is replaced by this page.
        m_pageDiscarded = false;
        const WebViewPool::PageUse use = WebViewPool::instance().usePage(target);
        target->loadHtml(text);
    }
}

void PreviewWebContent::onLoadFinished(bool ok)
{
    if (!ok)
        return; // loadingChanged reported the failure
    if (m_building)
        return; // superseded by the page being built
    PreviewWebPage* target = page();
    if (target == nullptr)
        return;
    // A page built before a theme switch still carries the old class.
    target->runJavaScript(PreviewPageBuilder::brightnessScript(m_options.brightness));
    QPointer<PreviewWebContent> self(this);
    WebViewLoadCheck::Callbacks callbacks;
    callbacks.onComplete = [self](QWebEnginePage* loaded) -> QCoro::Task<void> {
        if (!self)
            co_return;
        const std::optional<QString> fontId =
            self->m_options.readFontId ? self->m_options.readFontId()
                                       : PreviewFontServices::instance().currentFontId();
        co_await PreviewFontServices::instance().applyPreviewFontCssToWebView(loaded, fontId);
        if (self && self->m_options.onLivePageReady && self->page() == loaded)
            self->m_options.onLivePageReady(self->page());
    };
    callbacks.setLoading = [self](bool loading) {
        if (self)
            self->setLoading(loading);
    };
    callbacks.showError = [self](const QString& message) {
        if (self)
            self->showError(message);
    };
    platform::Clock& clock = m_options.clock ? *m_options.clock : systemClock();
    (void)WebViewLoadCheck::checkWebViewLoadComplete(target, true, std::move(callbacks), clock);
}

void PreviewWebContent::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    m_cover->setVisible(loading);
    if (loading)
        m_cover->raise();
    if (m_options.onLoadingChanged)
        m_options.onLoadingChanged(loading);
}

void PreviewWebContent::showError(const QString& message)
{
    if (m_options.showError)
        m_options.showError(message);
}

} // namespace mirt::preview
