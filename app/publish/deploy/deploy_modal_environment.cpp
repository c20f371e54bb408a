/*
 * Calls the injected core accessor when one is set, otherwise the process-wide core.
 */
#include "publish/deploy/deploy_modal_environment.h"

#include "core_bridge/core_lib.h"

namespace mirt::publish {

core_bridge::CoreLibApi& DeployModalEnvironment::core() const
{
    return api ? api() : core_bridge::coreApi();
}

} // namespace mirt::publish
