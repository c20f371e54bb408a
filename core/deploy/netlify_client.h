#pragma once

#include "deploy/deploy_api.h"
#include "deploy/deploy_platform_client.h"

namespace vesko::deploy {

// Netlify's API: sites under /sites, a deploy created with the SHA-1 of every file, only the
// files it asks for uploaded to /deploys/{id}/files/{path}, then polled until ready.
class NetlifyClient final : public DeployPlatformClient {
public:
    NetlifyClient(std::string token, DeployClientOptions options, SecretScrubber scrubber,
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
