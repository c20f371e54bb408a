#include "preview/web_view_pool.h"

#include "platform/system_clock.h"
#include "preview/preview_web_page.h"
#include "preview/preview_web_view.h"

#include <QCoreApplication>
#include <QEvent>

namespace mirt::preview {

namespace {

using LifecycleState = QWebEnginePage::LifecycleState;

platform::Clock& systemClock()
{
    static platform::SystemClock clock;
    return clock;
}

} // namespace

WebViewPool::PageUse& WebViewPool::PageUse::operator=(PageUse&& other) noexcept
{
    if (this != &other) {
        if (m_pool != nullptr)
            m_pool->endPageUse();
        m_pool = std::exchange(other.m_pool, nullptr);
    }
    return *this;
}

WebViewPool::PageUse::~PageUse()
{
    if (m_pool != nullptr)
        m_pool->endPageUse();
}

WebViewPool& WebViewPool::instance()
{
    static WebViewPool* pool = new WebViewPool();
    return *pool;
}

WebViewPool::WebViewPool()
{
    // Engine pages must go before the profile and the application object.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &WebViewPool::reset);
}

int WebViewPool::getWebViewKey()
{
    if (m_webViewKey && m_useCount < kMaxUses)
        return *m_webViewKey;
    if (m_webViewKey)
        m_controller = nullptr;
    m_webViewKey = m_nextKey++;
    m_useCount = 0;
    return *m_webViewKey;
}

PreviewWebView* WebViewPool::viewForKey(int key, platform::AddressOpener* opener, bool* created)
{
    if (m_view && m_viewKey == key) {
        cancelDiscard();
        // Before the surface connects to the page: the reload that waking a discarded page
        // starts is the old page, and the surface loads its own over it.
        activate();
        m_view->previewPage()->setAddressOpener(opener);
        if (created)
            *created = false;
        return m_view;
    }
    cancelDiscard();
    if (m_view)
        m_view->deleteLater();
    m_view = new PreviewWebView(PreviewWebView::Options{}, opener);
    m_view->installEventFilter(this);
    m_viewKey = key;
    if (created)
        *created = true;
    return m_view;
}

void WebViewPool::release(PreviewWebView* view)
{
    if (view == nullptr)
        return;
    view->hide();
    view->setParent(nullptr);
    if (view == m_view)
        scheduleDiscard();
}

void WebViewPool::reset()
{
    cancelDiscard();
    // Forgotten first: the hide on its way out is no reason to wait for a discard.
    delete std::exchange(m_view, nullptr).data();
    m_controller = nullptr;
    m_webViewKey.reset();
    m_useCount = 0;
    m_viewKey = 0;
}

WebViewPool::PageUse WebViewPool::usePage(QWebEnginePage* page)
{
    if (page == nullptr || !m_view || page != m_view->previewPage())
        return PageUse();
    ++m_pageUses;
    cancelDiscard();
    activate();
    return PageUse(this);
}

void WebViewPool::setClock(platform::Clock* clock)
{
    m_clock = clock;
}

bool WebViewPool::isDiscardPending() const
{
    return m_discardTimer && m_discardTimer->isActive();
}

bool WebViewPool::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view.data()) {
        // A hidden parent hides the view with it, so its own events tell when nothing shows it.
        if (event->type() == QEvent::Show) {
            cancelDiscard();
            activate();
        } else if (event->type() == QEvent::Hide) {
            scheduleDiscard();
        }
    }
    return QObject::eventFilter(watched, event);
}

void WebViewPool::scheduleDiscard()
{
    if (!m_view || m_view->isVisible() || m_pageUses > 0)
        return;
    platform::Clock& clock = m_clock != nullptr ? *m_clock : systemClock();
    QPointer<WebViewPool> self(this);
    m_discardTimer = clock.startSingleShot(kDiscardDelay, [self] {
        if (self)
            self->discardIfUnused();
    });
}

void WebViewPool::cancelDiscard()
{
    m_discardTimer.reset();
}

void WebViewPool::discardIfUnused()
{
    if (!m_view || m_view->isVisible() || m_pageUses > 0)
        return;
    if (m_view->parentWidget() == nullptr) {
        // Released: no surface will show it again without mounting it, which may as well make
        // a new one. Deleting it ends its renderer like a discard, and also gives back what a
        // discarded page keeps in this process (its engine contents, the view's drawing
        // surface, scripts and channel).
        delete std::exchange(m_view, nullptr).data();
        return;
    }
    PreviewWebPage* page = m_view->previewPage();
    if (page->lifecycleState() != LifecycleState::Active)
        return;
    if (page->recommendedState() == LifecycleState::Active) {
        // Still loading, or something the engine will not interrupt: ask again later.
        scheduleDiscard();
        return;
    }
    // The engine moves an active page through Frozen, and then tells whether dropping it
    // would lose anything it cannot restore (typed form input).
    page->setLifecycleState(LifecycleState::Frozen);
    if (page->lifecycleState() == LifecycleState::Frozen &&
        page->recommendedState() == LifecycleState::Discarded)
        page->setLifecycleState(LifecycleState::Discarded);
    // A frozen page would hold every script sent to it until shown; not worth it for no memory.
    if (page->lifecycleState() == LifecycleState::Frozen)
        page->setLifecycleState(LifecycleState::Active);
}

void WebViewPool::activate()
{
    if (!m_view)
        return;
    PreviewWebPage* page = m_view->previewPage();
    if (page->lifecycleState() != LifecycleState::Active)
        page->setLifecycleState(LifecycleState::Active);
}

void WebViewPool::endPageUse()
{
    if (m_pageUses > 0 && --m_pageUses == 0)
        scheduleDiscard();
}

} // namespace mirt::preview
