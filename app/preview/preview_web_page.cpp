#include "preview/preview_web_page.h"

#include "platform/address_opener.h"
#include "platform/localized_text.h"
#include "preview/preview_link_policy.h"
#include "preview/preview_page_bridge.h"
#include "preview/preview_page_store.h"
#include "ui_kit/toast.h"

#include <QLoggingCategory>
#include <QWebChannel>

Q_LOGGING_CATEGORY(lcPreviewPage, "mirt.preview.page")

namespace mirt::preview {

PreviewWebPage::PreviewWebPage(QWebEngineProfile* profile, platform::AddressOpener* opener,
                               QObject* parent)
    : QWebEnginePage(profile, parent), m_opener(opener), m_bridge(new PreviewPageBridge(this))
{
    auto* channel = new QWebChannel(this);
    channel->registerObject(QString::fromLatin1(PreviewPageBridge::kChannelName), m_bridge);
    setWebChannel(channel);
    // Calls waiting on the page that was there before can no longer be answered.
    connect(this, &QWebEnginePage::loadStarted, this,
            [this] { m_bridge->failPendingCalls(QStringLiteral("The page was reloaded")); });
}

PreviewWebPage::~PreviewWebPage()
{
    m_bridge->failPendingCalls(QStringLiteral("The page was closed"));
    if (!m_servedPage.isEmpty())
        PreviewPageStore::instance().remove(m_servedPage);
}

void PreviewWebPage::loadHtml(const QString& html)
{
    const QUrl previous = m_servedPage;
    m_servedPage = PreviewPageStore::instance().put(html);
    if (!previous.isEmpty())
        PreviewPageStore::instance().remove(previous);
    load(m_servedPage);
}

bool PreviewWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                             bool isMainFrame)
{
    qCDebug(lcPreviewPage) << "navigation" << url.toString() << "main frame:" << isMainFrame
                           << "type:" << type;
    switch (PreviewLinkPolicy::decide(url, isMainFrame, m_servedPage)) {
    case PreviewLinkPolicy::Decision::load:
        return true;
    case PreviewLinkPolicy::Decision::openExternally:
        if (m_opener == nullptr || !m_opener->open(url)) {
            qCWarning(lcPreviewPage) << "could not open" << url.toString();
            ui_kit::showToast(platform::localized("No program on this computer can open ",
                                                  "这台电脑上没有能打开此链接的程序：") +
                                  url.toDisplayString(),
                              ui_kit::ToastKind::error);
        }
        emit navigationDiverted(url, true);
        return false;
    case PreviewLinkPolicy::Decision::refuse:
        qCWarning(lcPreviewPage) << "refused navigation to" << url.toString();
        emit navigationDiverted(url, false);
        return false;
    }
    return false;
}

QWebEnginePage* PreviewWebPage::createWindow(WebWindowType)
{
    return nullptr;
}

} // namespace mirt::preview
