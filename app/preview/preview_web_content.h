#pragma once

#include "ui_kit/app_theme.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QStackedLayout;

namespace mirt::core_bridge {
class CoreLibApi;
}
namespace mirt::platform {
class AddressOpener;
class Clock;
} // namespace mirt::platform

namespace mirt::preview {

class PreviewLoadingCover;
class PreviewWebPage;
class PreviewWebView;

// The preview content of one surface: mounts the shared preview web view (WebViewPool) under
// the surface's key, loads the full page of a note or the live shell, covers the view while it
// loads, and reports load problems through showError. A page the pool discarded while hidden
// is loaded again from the surface's current text when it comes back.
class PreviewWebContent final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBackToTopThreshold = 120;

    struct Options {
        QString markdown;
        // True: the live shell, filled later by fragments; false: the full page of markdown.
        bool isEditorAttached = false;
        ui_kit::AppBrightness brightness = ui_kit::AppBrightness::light;
        int webViewKey = 0;
        // Absent: the font the installed font services report.
        std::function<std::optional<QString>()> readFontId;
        std::function<void(PreviewWebPage*)> onWebViewCreated;
        // Only for editor-attached surfaces: the live shell is ready for fragments.
        std::function<void(PreviewWebPage*)> onLivePageReady;
        std::function<void(bool)> setShowBackToTop;
        std::function<void(const QString&)> showError;
        std::function<void(bool)> onLoadingChanged;
        // Absent: the process's core, clock and system opener.
        std::function<core_bridge::CoreLibApi&()> core;
        platform::Clock* clock = nullptr;
        platform::AddressOpener* opener = nullptr;
    };

    explicit PreviewWebContent(Options options, QWidget* parent = nullptr);
    ~PreviewWebContent() override;

    [[nodiscard]] PreviewWebView* webView() const { return m_view; }
    [[nodiscard]] PreviewWebPage* page() const;
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] PreviewLoadingCover* loadingCover() const { return m_cover; }

    // Builds and loads the page again (a new note text, brightness or font).
    void reload(const QString& markdown, ui_kit::AppBrightness brightness);
    // Switches the loaded page's colour class (and the cover) without loading it again.
    void setBrightness(ui_kit::AppBrightness brightness);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mountView();
    void connectPage();
    void disconnectPage();
    QCoro::Task<void> loadPage();
    QCoro::Task<QString> buildPageText();
    void onLoadFinished(bool ok);
    void setLoading(bool loading);
    void showError(const QString& message);

    Options m_options;
    QStackedLayout* m_stack = nullptr;
    QPointer<PreviewWebView> m_view;
    PreviewLoadingCover* m_cover = nullptr;
    QList<QMetaObject::Connection> m_connections;
    bool m_loading = false;
    // From the start of a load until its page text is handed to the engine: a load that
    // finishes meanwhile is an older page's.
    bool m_building = false;
    bool m_pageDiscarded = false;
    quint64 m_loadGeneration = 0;
};

} // namespace mirt::preview
