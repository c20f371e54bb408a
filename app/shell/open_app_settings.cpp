/*
 * Sends a request for the settings to a modal or to a router page by the width of the context's
 * window. The width is measured at each call, so resizing the window can change the outcome of the
 * next one. A null context ends the call before any width is asked for.
 */
#include "shell/open_app_settings.h"

#include "shell/app_router.h"
#include "shell/desktop_panel_toggle_requests.h"
#include "settings/desktop_settings_modal.h"

#include <QWidget>

namespace mirt::shell {

namespace {

bool shouldUseDesktopModal(const QWidget* context)
{
    // The limit itself counts as wide: a window of exactly kWideWidth gets the modal.
    return DesktopPanelToggleRequests::windowWidthOf(context) >=
           DesktopPanelToggleRequests::kWideWidth;
}

} // namespace

void OpenAppSettings::show(QWidget* context, platform::ProviderContainer& container,
                           AppRouter& router)
{
    if (context == nullptr)
        return;
    if (shouldUseDesktopModal(context)) {
        (void)settings::DesktopSettingsModal::show(context, container, settings::DesktopSettingsModal::kRootPage);
        return;
    }
    router.go(QStringLiteral("/settings"));
}

void OpenAppSettings::showDeploy(QWidget* context, platform::ProviderContainer& container,
                                 AppRouter& router)
{
    if (context == nullptr)
        return;
    if (shouldUseDesktopModal(context)) {
        (void)settings::DesktopSettingsModal::show(context, container, settings::DesktopSettingsModal::kDeployPage);
        return;
    }
    router.push(QStringLiteral("/settings/deploy"));
}

} // namespace mirt::shell
