#pragma once

#include "core_bridge/publish_records.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace mirt::publish {

// Which preview operation is running.
enum class PublishPreviewLoadingKind { starting, warmRestart, coldRestart };

// Fields to change in a PublishSiteListState; absent ones are kept, a clear switch empties its
// field even when a value is given as well.
struct PublishSiteListChange {
    std::optional<QList<core_bridge::PublishSiteListItem>> items;
    std::optional<bool> isLoading;
    std::optional<QString> errorMessage;
    std::optional<int32_t> selectedSiteId;
    std::optional<int32_t> activeSiteId;
    std::optional<QString> previewUrl;
    std::optional<bool> isPreviewLoading;
    std::optional<PublishPreviewLoadingKind> previewLoadingKind;
    std::optional<QString> previewError;
    std::optional<int> tabReturnReloadNonce;
    std::optional<int> editorSaveReloadNonce;
    std::optional<int> webViewGeneration;
    bool clearError = false;
    bool clearSelectedSiteId = false;
    bool clearActiveSiteId = false;
    bool clearPreviewUrl = false;
    bool clearPreviewLoadingKind = false;
    bool clearPreviewError = false;
};

// The publish sites as the core last listed them, and the one local preview the core serves.
struct PublishSiteListState {
    QList<core_bridge::PublishSiteListItem> items;
    bool isLoading = false;
    std::optional<QString> errorMessage;
    std::optional<int32_t> selectedSiteId;
    std::optional<int32_t> activeSiteId;
    std::optional<QString> previewUrl;
    bool isPreviewLoading = false;
    std::optional<PublishPreviewLoadingKind> previewLoadingKind;
    std::optional<QString> previewError;
    int tabReturnReloadNonce = 0;
    int editorSaveReloadNonce = 0;
    int webViewGeneration = 0;

    [[nodiscard]] PublishSiteListState copyWith(const PublishSiteListChange& change) const;

    // A preview runs for the active site and answers.
    [[nodiscard]] bool hasActiveSession() const;
    // The narrow home layout shows the preview surface instead of the list.
    [[nodiscard]] bool narrowPreviewSurfaceVisible() const;
    [[nodiscard]] std::optional<core_bridge::PublishSiteListItem> activeSite() const;

    bool operator==(const PublishSiteListState&) const = default;
};

} // namespace mirt::publish
