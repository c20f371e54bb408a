/*
 * Keeps the list of publish sites together with the state of a single preview session, and turns
 * core calls into state changes. Successful saves and deletes end in refresh, which reloads the
 * list. Starts and restarts go through runPreviewOperation, which publishes the loading state and
 * then an address or an error. The preview coroutines share m_previewGeneration: raising it makes
 * an operation that is still waiting drop its result, so code that abandons a preview raises it
 * before its first await.
 */
#include "publish/sites/publish_site_list_notifier.h"

#include "analytics/analytics_service.h"
#include "analytics/analytics_service_provider.h"
#include "core_bridge/core_lib.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "platform/readable_error.h"
#include "publish/themes/theme_install_resolver.h"


MIRT_LOGGING_CATEGORY(lcPublishSiteList, "mirt.publish.sites")

namespace mirt::publish {

using core_bridge::CoreLibApi;
using core_bridge::PublishSiteListItem;
using core_bridge::PublishSitePayload;
using platform::Logging;

namespace {

QString previewKindLabel(PublishPreviewLoadingKind kind)
{
    switch (kind) {
    case PublishPreviewLoadingKind::starting:
        return QStringLiteral("启动发布预览");
    case PublishPreviewLoadingKind::warmRestart:
        return QStringLiteral("热重启发布预览");
    case PublishPreviewLoadingKind::coldRestart:
        return QStringLiteral("冷重启发布预览");
    }
    return {};
}

} // namespace

PublishSiteListNotifier::PublishSiteListNotifier(ThemeResolver resolveTheme,
                                                 ThemeCacheClearer clearThemeCache, ApiSource api,
                                                 FailureReporter reportFailure)
    : m_resolveTheme(std::move(resolveTheme)), m_clearThemeCache(std::move(clearThemeCache)),
      m_api(std::move(api)), m_reportFailure(std::move(reportFailure))
{
}

// Asks the injected source anew on each call and falls back to the shared core when none was
// given.
CoreLibApi& PublishSiteListNotifier::api() const
{
    return m_api ? m_api() : core_bridge::coreApi();
}

void PublishSiteListNotifier::patch(const PublishSiteListChange& change)
{
    // Works from the state as it is now, not from a copy taken before an await, so changes made by
    // other coroutines in the meantime are carried over.
    setState(state().copyWith(change));
}

// A failed load ends up in errorMessage and is not thrown, so callers that refresh after a save or
// delete carry on to their own result.
QCoro::Task<void> PublishSiteListNotifier::refresh()
{
    patch({.isLoading = true, .clearError = true});
    try {
        const auto listed = co_await api().publishSiteList();
        QList<PublishSiteListItem> items(listed.items->begin(), listed.items->end());
        patch({.items = std::move(items), .isLoading = false});
    } catch (...) {
        const auto failure = std::current_exception();
        Logging::logFailure(lcPublishSiteList(), QStringLiteral("Loading publish sites failed"),
                            failure);
        patch({.isLoading = false, .errorMessage = Logging::describe(failure)});
    }
}

// Runs one preview call and publishes its outcome, unless the generation has moved on by the time
// it ends. Failures end here too: they are logged, put into the state and reported, not rethrown.
QCoro::Task<void> PublishSiteListNotifier::runPreviewOperation(PublishPreviewLoadingKind kind,
                                                               PreviewOperation operation,
                                                               int32_t siteId,
                                                               bool retainExistingLoadingState)
{
    // Taken before the operation is awaited. If it is 4 here and stopPreviewSession raises it to 5
    // during the wait, the check below sees 4 against 5 and the late address is discarded.
    const quint64 generation = m_previewGeneration;
    if (!retainExistingLoadingState) {
        patch({.isPreviewLoading = true, .previewLoadingKind = kind, .clearPreviewError = true});
    }
    std::exception_ptr failure;
    QString address;
    try {
        address = co_await operation();
    } catch (...) {
        // Held back instead of handled at once, so that the generation check covers failures as
        // well: a superseded operation neither shows nor reports its error.
        failure = std::current_exception();
    }
    if (generation != m_previewGeneration) {
        co_return;
    }
    if (!failure) {
        // Raising webViewGeneration makes each success distinguishable in the state, even when a
        // restart returns the same address.
        patch({.activeSiteId = siteId,
               .previewUrl = address,
               .isPreviewLoading = false,
               .webViewGeneration = state().webViewGeneration + 1,
               .clearPreviewLoadingKind = true});
        co_return;
    }
    Logging::logFailure(lcPublishSiteList(),
                        previewKindLabel(kind) + QStringLiteral("失败 siteId=%1").arg(siteId),
                        failure);
    // The full text goes to the failure report, while the state gets the shortened form.
    const QString text = Logging::describe(failure);
    // The core's refusals arrive wrapped in the bridge's exception name; the user reads the
    // message alone.
    patch({.activeSiteId = siteId,
           .isPreviewLoading = false,
           .previewError = platform::readableError(text),
           .clearPreviewUrl = true,
           .clearPreviewLoadingKind = true});
    if (m_reportFailure) {
        m_reportFailure(failure, text);
    } else {
        analytics::AnalyticsService::instance().trackFailure(
            QString::fromLatin1(kPreviewFailEvent), {}, failure, text);
    }
}

// An unknown site and a blank theme both give none, so callers can't tell them apart; either way
// there is nothing to resolve.
std::optional<QString> PublishSiteListNotifier::themeExpressionForSite(int32_t siteId) const
{
    for (const auto& item : state().items) {
        if (item.id == siteId) {
            const QString theme = item.theme.trimmed();
            if (theme.isEmpty()) {
                return std::nullopt;
            }
            return theme;
        }
    }
    return std::nullopt;
}

// Without a theme expression the result is none, and the core is then called with no package path.
// A resolver failure is logged with the expression and rethrown, which lets runPreviewOperation
// turn it into the preview error.
QCoro::Task<std::optional<QString>> PublishSiteListNotifier::resolveThemePackagePath(int32_t siteId)
{
    const auto expression = themeExpressionForSite(siteId);
    if (!expression) {
        co_return std::nullopt;
    }
    try {
        co_return co_await m_resolveTheme(*expression);
    } catch (...) {
        qCWarning(lcPublishSiteList).noquote()
            << QStringLiteral("解析站点主题失败 siteId=%1 theme=%2").arg(siteId).arg(*expression);
        throw;
    }
}

QCoro::Task<QString> PublishSiteListNotifier::startPreviewWithTheme(int32_t siteId)
{
    const auto path = co_await resolveThemePackagePath(siteId);
    co_return co_await api().publishPreviewUrl(static_cast<uint32_t>(siteId), path);
}

QCoro::Task<QString> PublishSiteListNotifier::coldRestartPreviewWithTheme(int32_t siteId)
{
    if (const auto expression = themeExpressionForSite(siteId)) {
        // Clearing has to precede resolving, or the path could still come from the cached copy
        // that a cold restart is meant to replace.
        co_await m_clearThemeCache(*expression);
    }
    const auto path = co_await resolveThemePackagePath(siteId);
    co_return co_await api().publishPreviewColdRestart(static_cast<uint32_t>(siteId), path);
}

// Swallows a failed stop after logging it, so that callers still go on to reset the preview state.
QCoro::Task<void> PublishSiteListNotifier::stopServerQuietly()
{
    try {
        co_await api().publishPreviewStop();
    } catch (...) {
        Logging::logFailure(lcPublishSiteList(),
                            QStringLiteral("Stopping the publish preview failed"),
                            std::current_exception());
    }
}

QCoro::Task<void> PublishSiteListNotifier::startPreview(int32_t siteId)
{
    // The patch below overwrites selectedSiteId, so the earlier selection has to be kept for the
    // comparison. With site 3 still starting and a call for site 7, before holds 3, the ids differ
    // and the start of 3 is superseded.
    const PublishSiteListState before = state();
    patch({.selectedSiteId = siteId});
    // The session for this site is already up, so changing the selection is enough.
    if (state().hasActiveSession() && state().activeSiteId == siteId) {
        co_return;
    }
    // A start of another site still under way is superseded, also when no site is active yet.
    if (before.isPreviewLoading &&
        before.previewLoadingKind == PublishPreviewLoadingKind::starting &&
        before.selectedSiteId.has_value() && before.selectedSiteId != siteId) {
        ++m_previewGeneration;
    }
    if (state().activeSiteId.has_value() && state().activeSiteId != siteId) {
        // Raised before the await, so an operation of the old site that finishes while the server
        // is stopping can't write its address back.
        ++m_previewGeneration;
        co_await stopServerQuietly();
        patch({.clearActiveSiteId = true, .clearPreviewUrl = true, .clearPreviewError = true});
    }
    // True when a start is already shown as loading, for instance after beginNarrowPreviewSurface;
    // the loading patch is then skipped. The generation is captured inside the call, after the
    // increments above, so this start counts as current.
    const bool retain = state().isPreviewLoading &&
                        state().previewLoadingKind == PublishPreviewLoadingKind::starting;
    co_await runPreviewOperation(
        PublishPreviewLoadingKind::starting, [this, siteId] { return startPreviewWithTheme(siteId); },
        siteId, retain);
}

// Shows the loading state for a site before startPreview is called. A following startPreview for
// the same site finds that site selected and starting, so it keeps the loading state.
void PublishSiteListNotifier::beginNarrowPreviewSurface(int32_t siteId)
{
    ++m_previewGeneration;
    patch({.selectedSiteId = siteId,
           .isPreviewLoading = true,
           .previewLoadingKind = PublishPreviewLoadingKind::starting,
           .clearPreviewError = true});
}

QCoro::Task<void> PublishSiteListNotifier::warmRestartPreview()
{
    // The active site wins over the selected one; the selection serves when no site has become
    // active, and with neither there is nothing to restart.
    const auto siteId = state().activeSiteId ? state().activeSiteId : state().selectedSiteId;
    if (!siteId) {
        co_return;
    }
    const int32_t id = *siteId;
    co_await runPreviewOperation(
        PublishPreviewLoadingKind::warmRestart,
        [this, id] { return api().publishPreviewRestart(static_cast<uint32_t>(id)); }, id);
}

QCoro::Task<void> PublishSiteListNotifier::coldRestartPreview()
{
    const auto siteId = state().activeSiteId ? state().activeSiteId : state().selectedSiteId;
    if (!siteId) {
        co_return;
    }
    const int32_t id = *siteId;
    co_await runPreviewOperation(PublishPreviewLoadingKind::coldRestart,
                                 [this, id] { return coldRestartPreviewWithTheme(id); }, id);
}

// Invalidates pending operations first, then stops the server and clears selection, address and
// errors. The state is reset even if the stop fails, since stopServerQuietly doesn't throw.
QCoro::Task<void> PublishSiteListNotifier::stopPreviewSession()
{
    ++m_previewGeneration;
    co_await stopServerQuietly();
    patch({.isPreviewLoading = false,
           .clearSelectedSiteId = true,
           .clearActiveSiteId = true,
           .clearPreviewUrl = true,
           .clearPreviewLoadingKind = true,
           .clearPreviewError = true});
}

void PublishSiteListNotifier::notifyPublishTabVisible()
{
    if (state().hasActiveSession()) {
        // The value itself carries no meaning; a changed number is what marks a new reload
        // request. Without an active session there is no page to reload, so nothing is raised.
        patch({.tabReturnReloadNonce = state().tabReturnReloadNonce + 1});
    }
}

void PublishSiteListNotifier::notifyEditorNoteSaved()
{
    if (state().hasActiveSession()) {
        patch({.editorSaveReloadNonce = state().editorSaveReloadNonce + 1});
    }
}

// Failures come back in the result's error instead of being thrown, which lets the form stay open
// with its input. A refresh that fails after the save doesn't undo it: the item is still returned
// and the load error goes into the state.
QCoro::Task<PublishSiteSaveResult> PublishSiteListNotifier::createSite(PublishSitePayload payload)
{
    PublishSiteListItem item;
    try {
        item = co_await api().publishSiteCreate(std::move(payload));
    } catch (...) {
        Logging::logFailure(lcPublishSiteList(), QStringLiteral("Creating the publish site failed"),
                            std::current_exception());
        co_return PublishSiteSaveResult{.error = std::current_exception()};
    }
    co_await refresh();
    co_return PublishSiteSaveResult{.item = item};
}

QCoro::Task<PublishSiteSaveResult> PublishSiteListNotifier::updateSite(int32_t siteId,
                                                                      PublishSitePayload payload)
{
    PublishSiteListItem item;
    try {
        item = co_await api().publishSiteUpdate(static_cast<uint32_t>(siteId), std::move(payload));
    } catch (...) {
        Logging::logFailure(lcPublishSiteList(), QStringLiteral("Updating the publish site failed"),
                            std::current_exception());
        co_return PublishSiteSaveResult{.error = std::current_exception()};
    }
    co_await refresh();
    co_return PublishSiteSaveResult{.item = item};
}

// Returns false with errorMessage set when the core refuses, leaving the preview untouched. After
// a successful delete, the preview is dismantled before the list is reloaded, and true is returned
// even if that reload fails.
QCoro::Task<bool> PublishSiteListNotifier::deleteSite(int32_t siteId)
{
    try {
        co_await api().publishSiteDelete(static_cast<uint32_t>(siteId));
    } catch (...) {
        const auto failure = std::current_exception();
        Logging::logFailure(lcPublishSiteList(), QStringLiteral("Deleting the publish site failed"),
                            failure);
        patch({.errorMessage = Logging::describe(failure)});
        co_return false;
    }
    // A start of the removed site that is still under way must not bring it back.
    if (state().activeSiteId == siteId || state().selectedSiteId == siteId) {
        ++m_previewGeneration;
    }
    if (state().activeSiteId == siteId) {
        co_await stopServerQuietly();
        patch({.isPreviewLoading = false,
               .clearActiveSiteId = true,
               .clearPreviewUrl = true,
               .clearPreviewLoadingKind = true,
               .clearPreviewError = true});
    }
    if (state().selectedSiteId == siteId) {
        // Covers a site that was selected but not yet active. Its pending start was invalidated
        // above and will return without a patch, so the loading flag has to be cleared here or it
        // would stay on.
        if (state().isPreviewLoading) {
            patch({.isPreviewLoading = false, .clearPreviewLoadingKind = true});
        }
        patch({.clearSelectedSiteId = true});
    }
    co_await refresh();
    co_return true;
}

// Wires the notifier to the container's theme resolver and analytics. The lambdas hold a bare
// pointer and a reference to them, so both must outlive the notifier. The empty ApiSource makes
// api() use the shared core.
std::unique_ptr<PublishSiteListNotifier>
makePublishSiteListNotifier(platform::ProviderContainer& container)
{
    auto& analytics = container.read(analytics::analyticsServiceProvider);
    ThemeInstallResolver* themes = &container.read(themeInstallResolverProvider);
    auto resolve = [themes](QString expression) -> QCoro::Task<std::optional<QString>> {
        const ThemeInstallParams params = co_await themes->resolveForPreview(std::move(expression));
        co_return params.packagePath;
    };
    auto clear = [themes](QString expression) -> QCoro::Task<void> {
        co_await themes->clearUrlThemeCacheIfNeeded(std::move(expression));
    };
    return std::make_unique<PublishSiteListNotifier>(
        std::move(resolve), std::move(clear), PublishSiteListNotifier::ApiSource{},
        [&analytics](const std::exception_ptr& error, const QString& message) {
            analytics.trackFailure(QString::fromLatin1(PublishSiteListNotifier::kPreviewFailEvent),
                                   {}, error, message);
        });
}

} // namespace mirt::publish
