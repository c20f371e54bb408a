#pragma once

#include "core_bridge/core_lib_api.h"
#include "platform/notifier.h"
#include "platform/provider.h"
#include "publish/sites/publish_site_list_state.h"

#include <exception>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::publish {

// The outcome of a create or update: exactly one of the two is present.
struct PublishSiteSaveResult {
    std::exception_ptr error;
    std::optional<core_bridge::PublishSiteListItem> item;
};

// Owns the publish site list and the one local preview. Every preview operation remembers a
// generation when it begins and is dropped when the generation moved on by the time it ends,
// so a stale answer never wins. GUI thread only; lives as long as its container.
class PublishSiteListNotifier final : public platform::Notifier<PublishSiteListState> {
    Q_OBJECT
public:
    using ApiSource = std::function<core_bridge::CoreLibApi&()>;
    // The local package path the preview needs for a theme expression (none for the built-in
    // theme); raises when the theme cannot be made available.
    using ThemeResolver = std::function<QCoro::Task<std::optional<QString>>(QString expression)>;
    // Forgets a downloaded theme so that the next resolve fetches it again.
    using ThemeCacheClearer = std::function<QCoro::Task<void>(QString expression)>;
    // Reports a failed preview operation (event "publish_preview_fail").
    using FailureReporter = std::function<void(const std::exception_ptr& error, const QString& message)>;

    static constexpr const char* kPreviewFailEvent = "publish_preview_fail";

    PublishSiteListNotifier(ThemeResolver resolveTheme, ThemeCacheClearer clearThemeCache,
                            ApiSource api = {}, FailureReporter reportFailure = {});

    // Reloads the list; never fails (a failure lands in errorMessage).
    QCoro::Task<void> refresh();
    QCoro::Task<void> startPreview(int32_t siteId);
    void beginNarrowPreviewSurface(int32_t siteId);
    QCoro::Task<void> warmRestartPreview();
    QCoro::Task<void> coldRestartPreview();
    QCoro::Task<void> stopPreviewSession();
    void notifyPublishTabVisible();
    void notifyEditorNoteSaved();
    QCoro::Task<PublishSiteSaveResult> createSite(core_bridge::PublishSitePayload payload);
    QCoro::Task<PublishSiteSaveResult> updateSite(int32_t siteId,
                                                  core_bridge::PublishSitePayload payload);
    QCoro::Task<bool> deleteSite(int32_t siteId);

private:
    using PreviewOperation = std::function<QCoro::Task<QString>()>;

    [[nodiscard]] core_bridge::CoreLibApi& api() const;
    void patch(const PublishSiteListChange& change);
    QCoro::Task<void> runPreviewOperation(PublishPreviewLoadingKind kind,
                                          PreviewOperation operation, int32_t siteId,
                                          bool retainExistingLoadingState = false);
    QCoro::Task<QString> startPreviewWithTheme(int32_t siteId);
    QCoro::Task<QString> coldRestartPreviewWithTheme(int32_t siteId);
    [[nodiscard]] std::optional<QString> themeExpressionForSite(int32_t siteId) const;
    QCoro::Task<std::optional<QString>> resolveThemePackagePath(int32_t siteId);
    QCoro::Task<void> stopServerQuietly();

    ThemeResolver m_resolveTheme;
    ThemeCacheClearer m_clearThemeCache;
    ApiSource m_api;
    FailureReporter m_reportFailure;
    quint64 m_previewGeneration = 0;
};

[[nodiscard]] std::unique_ptr<PublishSiteListNotifier>
makePublishSiteListNotifier(platform::ProviderContainer& container);

inline const platform::Provider<PublishSiteListNotifier> publishSiteListProvider{
    "publishSiteListProvider", makePublishSiteListNotifier};

} // namespace mirt::publish
