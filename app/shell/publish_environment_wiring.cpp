#include "shell/publish_environment_wiring.h"

#include "platform/provider_container.h"
#include "publish/publish_environment.h"
#include "shell/core_library_bootstrap_state.h"
#include "shell/remote_json_fetch.h"

namespace mirt::shell {

void PublishEnvironmentWiring::install(platform::ProviderContainer& container)
{
    container.overrideWith(
        publish::publishEnvironmentProvider, [](platform::ProviderContainer& scope) {
            auto environment = std::make_unique<publish::PublishEnvironment>();
            platform::ProviderContainer* c = &scope;
            environment->documentsRoot = [c] {
                return c->read(coreLibraryBootstrapProvider).state().documentsPath;
            };
            environment->fetchObject = [](QString url) {
                return RemoteJsonFetch::fetchObject(url);
            };
            return environment;
        });
}

} // namespace mirt::shell
