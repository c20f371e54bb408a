/*
 * Turns stored platform settings into core requests; listing and validation share
 * buildDeployParams() and send no remote site id.
 */
#include "publish/deploy/deploy_requests.h"

namespace mirt::publish {

core_bridge::DeployParams buildDeployParams(DeployPlatformKind kind, const QString& remoteSiteId,
                                            const DeploySettings& settings, bool reExport)
{
    const auto& config = settings.configFor(kind);
    core_bridge::DeployParams params;
    params.platform = deployPlatformWireValue(kind);
    // Without a record the credentials keep their defaults, and the request is still built.
    if (config) {
        params.token = config->token;
        params.secretId = config->secretId;
        params.secretKey = config->secretKey;
    }
    params.remoteSiteId = remoteSiteId;
    params.reExport = reExport;
    return params;
}

QCoro::Task<core_bridge::CoreList<core_bridge::RemoteSite>>
fetchRemoteDeploySites(core_bridge::CoreLibApi& api, DeployPlatformKind kind, DeploySettings settings)
{
    // The settings are taken by value, so the coroutine owns them; the api is a reference and must
    // outlive the task.
    co_return co_await api.deployListRemoteSites(buildDeployParams(kind, QString(), settings));
}

QCoro::Task<uint32_t> validateDeployPlatform(core_bridge::CoreLibApi& api, DeployPlatformKind kind,
                                             DeploySettings settings)
{
    co_return co_await api.deployValidate(buildDeployParams(kind, QString(), settings));
}

} // namespace mirt::publish
