#pragma once

#include <QUrl>
#include <QWebEnginePage>
#include <functional>

namespace mirt::platform {
class AddressOpener;
}

namespace mirt::preview {

class PreviewPageBridge;

// A preview page in the preview profile. Navigation follows PreviewLinkPolicy: web and mail
// addresses go to the system opener and the page stays; scripts get no new windows. Built pages
// are served from memory through "vesko://web-static/" (loadHtml). Each page has its own web
// channel holding the page bridge.
class PreviewWebPage final : public QWebEnginePage {
    Q_OBJECT
public:
    // `opener` opens web and mail addresses (may be null: they are only refused); it must
    // outlive the page.
    PreviewWebPage(QWebEngineProfile* profile, platform::AddressOpener* opener,
                   QObject* parent = nullptr);
    ~PreviewWebPage() override;

    [[nodiscard]] PreviewPageBridge* bridge() const { return m_bridge; }
    void setAddressOpener(platform::AddressOpener* opener) { m_opener = opener; }

    // Serves `html` at a reserved address under "vesko://web-static/" and loads it, so that
    // relative addresses resolve against "vesko://web-static/"; the previous page is dropped.
    void loadHtml(const QString& html);
    [[nodiscard]] const QUrl& servedPageUrl() const { return m_servedPage; }

signals:
    // A navigation was refused or handed to the system (the address, as the page asked).
    void navigationDiverted(const QUrl& address, bool openedExternally);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    platform::AddressOpener* m_opener;
    PreviewPageBridge* m_bridge;
    QUrl m_servedPage;
};

} // namespace mirt::preview
