#include "preview/web_browser_page.h"

namespace mirt::preview {

WebBrowserPage::WebBrowserPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
}

QWebEnginePage* WebBrowserPage::createWindow(WebWindowType)
{
    // A throwaway page catches the new window's first address and hands it to this page.
    auto* catcher = new QWebEnginePage(profile(), this);
    connect(catcher, &QWebEnginePage::urlChanged, this, [this, catcher](const QUrl& address) {
        if (address.isEmpty() || address.scheme() == QLatin1String("about"))
            return;
        load(address);
        catcher->deleteLater();
    });
    return catcher;
}

} // namespace mirt::preview
