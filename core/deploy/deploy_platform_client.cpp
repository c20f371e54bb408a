/*
 * Picks the client class for a platform and checks the token before any client exists. The two
 * create() overloads differ only in where the options come from; the shorter one asks forPlatform
 * and hands over to the other. The base class also gives default answers for validate() and
 * siteName(), which a client may override.
 */
#include "deploy/deploy_platform_client.h"

#include "deploy/edgeone_client.h"
#include "deploy/netlify_client.h"
#include "deploy/vercel_client.h"

#include <algorithm>
#include <stdexcept>

namespace vesko::deploy {

std::uint32_t DeployPlatformClient::validate()
{
    // Counting means fetching the list, so a listing that throws is how bad credentials show up
    // here. The count is capped instead of wrapping around.
    const auto count = listSites().size();
    return static_cast<std::uint32_t>(std::min<std::size_t>(count, UINT32_MAX));
}

std::string DeployPlatformClient::siteName(const std::string& remoteSiteId)
{
    // A platform without a better answer shows the id itself.
    return remoteSiteId;
}

std::unique_ptr<DeployPlatformClient> DeployPlatformClient::create(const DeployParams& params,
                                                                   std::function<bool()> cancelled)
{
    return create(params, std::move(cancelled), DeployClientOptions::forPlatform(params.platform));
}

std::unique_ptr<DeployPlatformClient> DeployPlatformClient::create(const DeployParams& params,
                                                                   std::function<bool()> cancelled,
                                                                   DeployClientOptions options)
{
    const std::string token = params.token.value_or("");
    // A token of nothing but blanks counts as missing. This test comes before the platform is
    // looked at, and it guarantees that the searches below find a character.
    if (token.find_first_not_of(" \t\r\n") == std::string::npos) {
        throw std::runtime_error("No access token is stored for this platform");
    }
    // Strips blanks around a pasted token: for " abc\n" the first kept index is 1 and the last 3,
    // so 3 characters remain.
    const std::string trimmed =
        token.substr(token.find_first_not_of(" \t\r\n"),
                     token.find_last_not_of(" \t\r\n") - token.find_first_not_of(" \t\r\n") + 1);
    SecretScrubber scrubber(params.secrets());
    if (params.platform == "vercel") {
        return std::make_unique<VercelClient>(trimmed, options, scrubber, std::move(cancelled));
    }
    if (params.platform == "netlify") {
        return std::make_unique<NetlifyClient>(trimmed, options, scrubber, std::move(cancelled));
    }
    if (params.platform == "edgeone_cn") {
        return std::make_unique<EdgeOneClient>("EdgeOne (China)", trimmed, options, scrubber,
                                               std::move(cancelled));
    }
    if (params.platform == "edgeone_global") {
        return std::make_unique<EdgeOneClient>("EdgeOne (Global)", trimmed, options, scrubber,
                                               std::move(cancelled));
    }
    // The name comes from the caller, so only its first 40 characters go into the message.
    throw std::runtime_error("unknown deploy platform: " + params.platform.substr(0, 40));
}

} // namespace vesko::deploy
