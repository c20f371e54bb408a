/*
 * Turns modal surface ids into text in two layers. One switch supplies the bare name, the prefixed
 * form is built on top of it, and the optional overload adds a fixed text for the empty case. A
 * changed name therefore reaches both forms at once.
 */
#include "ui_kit/app_modal_surface_id.h"

namespace mirt::ui_kit {

QString appModalSurfaceName(AppModalSurfaceId id)
{
    switch (id) {
    case AppModalSurfaceId::commandPalette:
        return QStringLiteral("commandPalette");
    case AppModalSurfaceId::findReplaceOverlay:
        return QStringLiteral("findReplaceOverlay");
    case AppModalSurfaceId::recentOpenedOverlay:
        return QStringLiteral("recentOpenedOverlay");
    case AppModalSurfaceId::recentOpenedSheet:
        return QStringLiteral("recentOpenedSheet");
    case AppModalSurfaceId::spaceSelectorOverlay:
        return QStringLiteral("spaceSelectorOverlay");
    case AppModalSurfaceId::navigationSheet:
        return QStringLiteral("navigationSheet");
    case AppModalSurfaceId::propertiesSheet:
        return QStringLiteral("propertiesSheet");
    case AppModalSurfaceId::previewSheet:
        return QStringLiteral("previewSheet");
    case AppModalSurfaceId::desktopSettings:
        return QStringLiteral("desktopSettings");
    case AppModalSurfaceId::spaceEdit:
        return QStringLiteral("spaceEdit");
    case AppModalSurfaceId::publishDeploy:
        return QStringLiteral("publishDeploy");
    case AppModalSurfaceId::publishPreviewLogs:
        return QStringLiteral("publishPreviewLogs");
    case AppModalSurfaceId::insertImageDialog:
        return QStringLiteral("insertImageDialog");
    case AppModalSurfaceId::spaceSelectorSheet:
        return QStringLiteral("spaceSelectorSheet");
    case AppModalSurfaceId::publishSiteActionsSheet:
        return QStringLiteral("publishSiteActionsSheet");
    case AppModalSurfaceId::pdfExportOptions:
        return QStringLiteral("pdfExportOptions");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer. The
    // switch has no default, which lets compilers that check enum switches warn when a new surface
    // has no case.
    return QStringLiteral("unknown");
}

QString toString(AppModalSurfaceId id)
{
    return QStringLiteral("AppModalSurfaceId.") + appModalSurfaceName(id);
}

QString toString(std::optional<AppModalSurfaceId> id)
{
    // An empty optional gives the bare word "null" without the type prefix, while navigationSheet
    // gives "AppModalSurfaceId.navigationSheet".
    return id ? toString(*id) : QStringLiteral("null");
}

} // namespace mirt::ui_kit
