#include "update/update_manager.h"

#include "update/app_update_controller_provider.h"

namespace mirt::update {

void UpdateManager::scheduleColdStartCheck(platform::ProviderContainer& container)
{
    // Not awaited: the launch goes on while the manifest is fetched.
    (void)container.read(appUpdateControllerProvider).check(AppUpdateTrigger::coldStart);
}

} // namespace mirt::update
