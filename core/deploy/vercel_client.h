#pragma once

#include "deploy/deploy_api.h"
#include "deploy/deploy_platform_client.h"

namespace vesko::deploy {

// Vercel's REST API: projects under /v9/projects, files posted to /v2/files under their SHA-1,
// deployments created with /v13/deployments and polled until READY.
class VercelClient final : public DeployPlatformClient {
public:
    VercelClient(std::string token, DeployClientOptions options, SecretScrubber scrubber,
                 std::function<bool()> cancelled);

    [[nodiscard]] std::vector<RemoteSite> listSites() override;
    [[nodiscard]] std::string siteName(const std::string& remoteSiteId) override;
    [[nodiscard]] DeployOutcome deploy(const std::string& remoteSiteId, const DeploySite& site,
                                       const DeployHooks& hooks) override;

private:
    [[nodiscard]] HttpsRequest request(std::string method, const std::string& path) const;

    std::string m_token;
    DeployApi m_api;
};

} // namespace vesko::deploy
