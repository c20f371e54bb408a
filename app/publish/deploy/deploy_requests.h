#pragma once

#include "core_bridge/core_lib_api.h"
#include "publish/deploy/deploy_settings.h"

#include <qcoro/qcorotask.h>

namespace mirt::publish {

// A core deploy request for the kind with the credentials of `settings` (absent when the kind
// has no record).
[[nodiscard]] core_bridge::DeployParams buildDeployParams(DeployPlatformKind kind,
                                                          const QString& remoteSiteId,
                                                          const DeploySettings& settings,
                                                          bool reExport = false);

// The platform's remote projects; the core's failure passes through.
[[nodiscard]] QCoro::Task<core_bridge::CoreList<core_bridge::RemoteSite>>
fetchRemoteDeploySites(core_bridge::CoreLibApi& api, DeployPlatformKind kind,
                       DeploySettings settings);
// The number of remote projects the credentials reach; the core's failure passes through.
[[nodiscard]] QCoro::Task<uint32_t> validateDeployPlatform(core_bridge::CoreLibApi& api,
                                                           DeployPlatformKind kind,
                                                           DeploySettings settings);

} // namespace mirt::publish
