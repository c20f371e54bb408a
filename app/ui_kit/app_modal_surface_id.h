#pragma once

#include <QString>
#include <array>
#include <optional>

namespace mirt::ui_kit {

// Every modal surface of the application (dialogs, sheets, desktop overlays), in declared order.
enum class AppModalSurfaceId {
    commandPalette,
    findReplaceOverlay,
    recentOpenedOverlay,
    recentOpenedSheet,
    spaceSelectorOverlay,
    navigationSheet,
    propertiesSheet,
    previewSheet,
    desktopSettings,
    spaceEdit,
    publishDeploy,
    publishPreviewLogs,
    insertImageDialog,
    spaceSelectorSheet,
    publishSiteActionsSheet,
    pdfExportOptions,
};

inline constexpr std::array kAllAppModalSurfaceIds{
    AppModalSurfaceId::commandPalette,          AppModalSurfaceId::findReplaceOverlay,
    AppModalSurfaceId::recentOpenedOverlay,     AppModalSurfaceId::recentOpenedSheet,
    AppModalSurfaceId::spaceSelectorOverlay,    AppModalSurfaceId::navigationSheet,
    AppModalSurfaceId::propertiesSheet,         AppModalSurfaceId::previewSheet,
    AppModalSurfaceId::desktopSettings,         AppModalSurfaceId::spaceEdit,
    AppModalSurfaceId::publishDeploy,           AppModalSurfaceId::publishPreviewLogs,
    AppModalSurfaceId::insertImageDialog,       AppModalSurfaceId::spaceSelectorSheet,
    AppModalSurfaceId::publishSiteActionsSheet, AppModalSurfaceId::pdfExportOptions,
};

// The value's name, as in "navigationSheet".
[[nodiscard]] QString appModalSurfaceName(AppModalSurfaceId id);
// The text form used in log lines: "AppModalSurfaceId." and the name.
[[nodiscard]] QString toString(AppModalSurfaceId id);
[[nodiscard]] QString toString(std::optional<AppModalSurfaceId> id);

} // namespace mirt::ui_kit
