#pragma once

#include "deploy/deploy_api.h"
#include "deploy/deploy_platform_client.h"

namespace vesko::deploy {

// EdgeOne Pages' API (China or global region; the same actions, another host): JSON actions
// posted to the API root with the API token, the site uploaded as one zip to the temporary
// storage the platform hands out (named by its SHA-256), then a deployment created from it and
// polled until it succeeds or fails.
class EdgeOneClient final : public DeployPlatformClient {
public:
    EdgeOneClient(std::string platformName, std::string token, DeployClientOptions options,
                  SecretScrubber scrubber, std::function<bool()> cancelled);

    [[nodiscard]] std::vector<RemoteSite> listSites() override;
    [[nodiscard]] std::string siteName(const std::string& remoteSiteId) override;
    [[nodiscard]] DeployOutcome deploy(const std::string& remoteSiteId, const DeploySite& site,
                                       const DeployHooks& hooks) override;

    // The storage's request signature (HMAC-SHA1 over method, path and host); public for tests.
    [[nodiscard]] static std::string storageAuthorization(const std::string& secretId,
                                                          const std::string& secretKey,
                                                          const std::string& method,
                                                          const std::string& path,
                                                          const std::string& host,
                                                          std::int64_t startSeconds,
                                                          std::int64_t endSeconds);

private:
    // Posts one action; answers its "Response" object or fails with the platform's error.
    [[nodiscard]] nlohmann::json action(const std::string& name, nlohmann::json body) const;

    std::string m_token;
    DeployApi m_api;
};

} // namespace vesko::deploy
