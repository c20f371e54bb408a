#include "preview/web_view_pool.h"

#include "preview/preview_web_page.h"
#include "preview/preview_web_view.h"

#include <QCoreApplication>

namespace mirt::preview {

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
        m_view->previewPage()->setAddressOpener(opener);
        if (created)
            *created = false;
        return m_view;
    }
    if (m_view)
        m_view->deleteLater();
    m_view = new PreviewWebView(PreviewWebView::Options{}, opener);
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
}

void WebViewPool::reset()
{
    delete m_view.data();
    m_view = nullptr;
    m_controller = nullptr;
    m_webViewKey.reset();
    m_useCount = 0;
    m_viewKey = 0;
}

} // namespace mirt::preview
