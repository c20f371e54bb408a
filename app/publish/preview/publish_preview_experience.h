#pragma once

#include "publish/preview/publish_preview_web_chrome.h"
#include "publish/sites/publish_site_list_state.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::publish {

// Where the site preview surface is shown.
enum class PublishPreviewPresentation { desktopPanel, narrowInline, narrowRoute };
// What the surface shows; recomputed from the list state on every change.
enum class PublishPreviewPhase { loading, error, empty, ready };

// The local preview of one publish site: a loading text, the error with "Reset & restart",
// the idle hint, or the browser frame of the running preview with its restart, reset, edit,
// export, deploy and log actions. It keeps no preview state of its own: it reads the site list
// holder and calls its operations. While shown it turns each completed note save into a
// preview reload.
class PublishPreviewExperience final : public QWidget {
    Q_OBJECT
public:
    PublishPreviewExperience(platform::ProviderContainer& container,
                             PublishPreviewPresentation presentation, bool showEmptyWhenIdle,
                             std::function<void()> onCloseExtra = {},
                             PublishPreviewWebChrome::Services chromeServices = {},
                             QWidget* parent = nullptr);

    [[nodiscard]] static PublishPreviewPhase resolvePhase(const PublishSiteListState& state,
                                                          bool showEmptyWhenIdle);
    [[nodiscard]] static QString loadingMessage(std::optional<PublishPreviewLoadingKind> kind);

    [[nodiscard]] PublishPreviewPhase phase() const { return m_phase; }
    [[nodiscard]] PublishPreviewWebChrome* chrome() const { return m_chrome; }
    [[nodiscard]] PublishPreviewPresentation presentation() const { return m_presentation; }

    // Stops the preview, then runs the extra close action.
    QCoro::Task<void> close();

private:
    void sync();
    void rebuildBody(PublishPreviewPhase phase, const PublishSiteListState& state);
    [[nodiscard]] QWidget* buildCentredBody(QWidget* content);
    [[nodiscard]] QWidget* buildLoadingBody(const PublishSiteListState& state);
    [[nodiscard]] QWidget* buildErrorBody(const PublishSiteListState& state);
    [[nodiscard]] QWidget* wrapTransient(QWidget* body, bool withReset);
    [[nodiscard]] PublishPreviewWebChromeConfig chromeConfig(const PublishSiteListState& state);
    void onEditorStateChanged();

    platform::ProviderContainer& m_container;
    PublishPreviewPresentation m_presentation;
    bool m_showEmptyWhenIdle;
    std::function<void()> m_onCloseExtra;
    PublishPreviewWebChrome::Services m_chromeServices;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_body;
    QPointer<PublishPreviewWebChrome> m_chrome;
    std::optional<PublishPreviewPhase> m_shownPhase;
    PublishPreviewPhase m_phase = PublishPreviewPhase::loading;
    QString m_shownKey;
    bool m_lastSaveWasSaving = false;
};

} // namespace mirt::publish
