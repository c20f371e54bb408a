/*
 * Builds changed copies of the publish site state and answers questions about its preview. A
 * change goes through copyWith, which leaves its own object untouched and returns a new state,
 * with optional fields passing through one shared rule for keep, replace and clear. The queries
 * read several fields together, since no single field tells whether a preview is running.
 */
#include "publish/sites/publish_site_list_state.h"

namespace mirt::publish {

namespace {

// An absent value means "keep", so emptying a field needs the separate switch, which is tested
// first. With 7 as current, given 9 yields 9, nothing given yields 7, and clear yields nothing
// even when 9 is given.
template <typename T>
std::optional<T> pickField(const std::optional<T>& current, const std::optional<T>& given,
                           bool clear)
{
    if (clear) {
        return std::nullopt;
    }
    return given ? given : current;
}

bool hasText(const std::optional<QString>& text)
{
    return text.has_value() && !text->isEmpty();
}

} // namespace

PublishSiteListState PublishSiteListState::copyWith(const PublishSiteListChange& change) const
{
    PublishSiteListState next = *this;
    // A given but empty list is a real change and removes all items; only an absent one keeps
    // them.
    if (change.items) {
        next.items = *change.items;
    }
    next.isLoading = change.isLoading.value_or(isLoading);
    next.errorMessage = pickField(errorMessage, change.errorMessage, change.clearError);
    next.selectedSiteId =
        pickField(selectedSiteId, change.selectedSiteId, change.clearSelectedSiteId);
    next.activeSiteId = pickField(activeSiteId, change.activeSiteId, change.clearActiveSiteId);
    next.previewUrl = pickField(previewUrl, change.previewUrl, change.clearPreviewUrl);
    next.isPreviewLoading = change.isPreviewLoading.value_or(isPreviewLoading);
    next.previewLoadingKind = pickField(previewLoadingKind, change.previewLoadingKind,
                                        change.clearPreviewLoadingKind);
    next.previewError = pickField(previewError, change.previewError, change.clearPreviewError);
    next.tabReturnReloadNonce = change.tabReturnReloadNonce.value_or(tabReturnReloadNonce);
    next.editorSaveReloadNonce = change.editorSaveReloadNonce.value_or(editorSaveReloadNonce);
    next.webViewGeneration = change.webViewGeneration.value_or(webViewGeneration);
    return next;
}

// With an active site, a URL and a preview operation still loading, this is false while
// narrowPreviewSurfaceVisible is true, so the two are not interchangeable.
bool PublishSiteListState::hasActiveSession() const
{
    return activeSiteId.has_value() && hasText(previewUrl) && !previewError.has_value() &&
           !isPreviewLoading;
}

bool PublishSiteListState::narrowPreviewSurfaceVisible() const
{
    // An error keeps the surface up only while a site is selected; without one, an active site
    // with a non-empty URL is still enough.
    return isPreviewLoading || (previewError.has_value() && selectedSiteId.has_value()) ||
           (activeSiteId.has_value() && hasText(previewUrl));
}

std::optional<core_bridge::PublishSiteListItem> PublishSiteListState::activeSite() const
{
    if (!activeSiteId) {
        return std::nullopt;
    }
    // The active id may name a site that is not in the list; the result is then empty, so callers
    // must test it even when activeSiteId is set.
    for (const auto& item : items) {
        if (item.id == *activeSiteId) {
            return item;
        }
    }
    return std::nullopt;
}

} // namespace mirt::publish
