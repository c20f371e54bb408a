/*
 * Fills two environment objects with callbacks, so that publishing code can open logs, deployment
 * and settings or fetch JSON without knowing the shell. install() registers one factory per
 * environment, and each factory builds its object from the container it is given as scope. The
 * callbacks look up routes, services and paths through that container when they are called, not
 * when the environment is built.
 */
#include "shell/publish_environment_wiring.h"

#include "platform/provider_container.h"
#include "platform/platform_service_providers.h"
#include "publish/deploy/deploy_modal.h"
#include "publish/deploy/deploy_modal_environment.h"
#include "publish/deploy/deploy_url_link_actions.h"
#include "publish/logs/publish_log_viewer.h"
#include "publish/publish_environment.h"
#include "shell/app_routes.h"
#include "shell/open_app_settings.h"
#include "shell/core_library_bootstrap_state.h"
#include "shell/remote_json_fetch.h"

#include <QPointer>

namespace mirt::shell {

void PublishEnvironmentWiring::install(platform::ProviderContainer& container)
{
    container.overrideWith(
        publish::publishEnvironmentProvider, [](platform::ProviderContainer& scope) {
            auto environment = std::make_unique<publish::PublishEnvironment>();
            platform::ProviderContainer* c = &scope;
            environment->documentsRoot = [c] {
                // Reading the state on each call means a path that changes after the environment
                // was built is still picked up.
                return c->read(coreLibraryBootstrapProvider).state().documentsPath;
            };
            environment->fetchObject = [](QString url) {
                return RemoteJsonFetch::fetchObject(url);
            };
            environment->openPreviewLogs = [](QWidget* context) {
                publish::openPublishLogViewer(context);
            };
            environment->openExportLog = [](QWidget* context, bool live, QString logPath,
                                            QString title) {
                (void)publish::PublishLogViewer::showExportSession(context, live,
                                                                   std::move(logPath),
                                                                   std::move(title));
            };
            environment->openDeploy = [](QWidget* context, int32_t siteId, QString theme,
                                         QString title) {
                (void)publish::DeployModal::show(context, siteId, std::move(theme),
                                                 std::move(title));
            };
            return environment;
        });
    // The deploy modal's "Open settings" reaches the deploy credentials page of the settings.
    container.overrideWith(
        publish::deployModalEnvironmentProvider, [](platform::ProviderContainer& scope) {
            auto environment = std::make_unique<publish::DeployModalEnvironment>();
            // A QPointer turns null when the container is destroyed, so callbacks held longer than
            // the container can notice it.
            QPointer<platform::ProviderContainer> guard(&scope);
            environment->openDeploySettings = [guard](QWidget* context) {
                // With the container gone there is no router to read, and the request is ignored.
                if (guard)
                    OpenAppSettings::showDeploy(context, *guard, guard->read(routerProvider));
            };
            environment->showExportLog = [](QWidget* context, bool live, QString logPath,
                                            QString title) {
                (void)publish::PublishLogViewer::showExportSession(context, live,
                                                                   std::move(logPath),
                                                                   std::move(title));
            };
            environment->linkActions = [guard](QString url) -> QWidget* {
                // Callers must accept null here, which means that no link actions can be offered
                // any more.
                if (!guard)
                    return nullptr;
                // No parent is passed, so whoever receives the widget has to place it under one or
                // delete it.
                return new publish::DeployUrlLinkActions(
                    std::move(url), guard->read(platform::addressOpenerProvider));
            };
            return environment;
        });
}

} // namespace mirt::shell
