#pragma once

#include "deploy/deploy_client_options.h"
#include "deploy/deploy_records.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesko::deploy {

class DeployApi;

// What a run tells its client and hears back while it goes.
struct DeployHooks {
    // Bytes of the site handed to the platform so far.
    std::function<void(std::uint64_t bytesSent)> uploaded;
    // Every file is with the platform; it is building the deployment now.
    std::function<void()> deploying;
};

struct DeployOutcome {
    std::string url;
    std::string remoteSiteName;
};

// One hosting platform's API. Every failure is a std::runtime_error whose text carries no
// credential; a cancelled run throws HttpsCancelled.
class DeployPlatformClient {
public:
    virtual ~DeployPlatformClient() = default;

    // The platform's projects that the credentials reach.
    [[nodiscard]] virtual std::vector<RemoteSite> listSites() = 0;
    // The number of those projects; a refused token fails.
    [[nodiscard]] virtual std::uint32_t validate();
    // The project's name, for the history.
    [[nodiscard]] virtual std::string siteName(const std::string& remoteSiteId);
    // Uploads the site by content digest, creates the deployment and waits until it is live.
    [[nodiscard]] virtual DeployOutcome deploy(const std::string& remoteSiteId,
                                               const DeploySite& site,
                                               const DeployHooks& hooks) = 0;

    // The client for params.platform (throws for an unknown platform or a missing token).
    [[nodiscard]] static std::unique_ptr<DeployPlatformClient>
    create(const DeployParams& params, std::function<bool()> cancelled);
    // The same with the options given (DeployClientOptions::forPlatform, adjusted by the run).
    [[nodiscard]] static std::unique_ptr<DeployPlatformClient>
    create(const DeployParams& params, std::function<bool()> cancelled,
           DeployClientOptions options);
};

} // namespace vesko::deploy
