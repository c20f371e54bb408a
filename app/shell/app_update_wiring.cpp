/*
 * Supplies the update controller with its environment and gives it two places in the interface,
 * the sidebar banner and the dialog host. install registers factories, and the environment is
 * filled in only when its provider is first read. Banner and dialog host both read the same
 * controller provider, so install has to come before makeDialogHost.
 */
#include "shell/app_update_wiring.h"

#include "analytics/analytics_service_provider.h"
#include "fonts/font_paths.h"
#include "platform/build_settings.h"
#include "platform/logging.h"
#include "shell/app_package_info.h"
#include "shell/app_routes.h"
#include "shell/documents_directory.h"
#include "spaces/sidebar_footer_slot.h"
#include "update/app_update_controller_provider.h"
#include "update/app_update_dialog_host.h"
#include "update/optional_discovery_banner.h"

MIRT_LOGGING_CATEGORY(lcUpdateWiring, "mirt.shell.update")

namespace mirt::shell {

void AppUpdateWiring::install(platform::ProviderContainer& container)
{
    container.overrideWith(update::appUpdateEnvironmentProvider, [](platform::ProviderContainer&) {
        auto environment = std::make_unique<update::AppUpdateEnvironment>();
        // A failure is contained here so that the environment is still returned; fields not yet
        // assigned when the exception came keep their defaults.
        try {
            const AppPackageInfo info = AppPackageInfo::current();
            environment->installedVersion = info.version;
            environment->installedBuildNumber = info.buildNumber;
            environment->updateBaseUrl = platform::BuildSettings::updateBaseUrl();
        } catch (const std::exception& error) {
            // Without a known version nothing can be compared: no manifest is fetched.
            qCWarning(lcUpdateWiring)
                << "Cannot read the application version, skipping the update check:"
                << error.what();
        }
        environment->distribution = platform::BuildSettings::distribution();
        environment->storeHost = platform::BuildSettings::storeHost();
        // Stored as a function, so the documents directory is looked up when the cache path is
        // wanted, not while the environment is built.
        environment->cacheDir = [] { return fonts::FontPaths::appUpdateCacheDir(appDocumentsDirectory()); };
        return environment;
    });
    // The builder holds the container by reference, so the container must outlive it.
    container.read(spaces::sidebarFooterSlotProvider)
        .setBuilder([&container](QWidget* parent) -> QWidget* {
            return new update::OptionalDiscoveryBanner(
                container.read(update::appUpdateControllerProvider), parent);
        });
}

update::AppUpdateDialogHost* AppUpdateWiring::makeDialogHost(platform::ProviderContainer& container,
                                                             QWidget* host)
{
    // The navigator is passed as a lookup, not as a pointer, because the key may still be empty
    // now and can be attached to another widget later.
    return new update::AppUpdateDialogHost(
        container.read(update::appUpdateControllerProvider),
        container.read(analytics::analyticsServiceProvider),
        [] { return appRootNavigatorKey().currentWidget(); }, host);
}

} // namespace mirt::shell
