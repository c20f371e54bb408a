#pragma once

#include "preview/preview_font_services.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

namespace mirt::fonts {
class FontNotifier;
}

namespace mirt::preview {

// The preview's fonts from the installed fonts: head pieces and style sheets built off the GUI
// thread from the manifest, font files answered through the fonts' own path guard, and every
// loaded preview page following the interface font when it changes. Installs itself as the
// PreviewFontServices instance while it lives.
class InstalledPreviewFontServices final : public QObject, public PreviewFontServices {
public:
    InstalledPreviewFontServices(fonts::FontNotifier& font, std::function<QString()> documentsRoot,
                                 QObject* parent = nullptr);
    ~InstalledPreviewFontServices() override;

    [[nodiscard]] QCoro::Task<QString> buildPreviewFontHeadPiece(std::optional<QString> fontId) override;
    QCoro::Task<void> applyPreviewFontCssToWebView(QWebEnginePage* page,
                                                   std::optional<QString> fontId) override;
    [[nodiscard]] std::optional<QString> resolveUserFontFile(const QString& documentsRoot,
                                                             const QString& path) override;
    [[nodiscard]] std::optional<QString> resolveWebFontFaceFile(const QString& documentsRoot,
                                                                const QString& path) override;
    [[nodiscard]] std::optional<QString> currentFontId() override;

private:
    void applyToLivePages();

    fonts::FontNotifier& m_font;
    std::function<QString()> m_documentsRoot;
    // Pages that had a style sheet applied; they follow later font changes.
    QList<QPointer<QWebEnginePage>> m_pages;
    // Per page, the newest request: a slower older sheet never replaces a newer one.
    QHash<QWebEnginePage*, quint64> m_latestRequest;
    quint64 m_nextRequest = 0;
};

} // namespace mirt::preview
