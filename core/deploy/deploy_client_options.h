#pragma once

#include "deploy/deploy_records.h"
#include "deploy/https_client.h"

#include <chrono>
#include <functional>
#include <string>

namespace vesko::deploy {

// Where a platform client talks to and how patient it is.
struct DeployClientOptions {
    std::string baseUrl;        // the platform's API root, without a trailing slash
    std::string storageBaseUrl; // EdgeOne's upload storage; empty: the address the API names
    std::chrono::milliseconds pollInterval{2000};
    int maxPolls = 450;
    std::chrono::milliseconds retryDelay{1000};
    int maxRetries = 3;
    HttpsClient::Limits limits;
    // Told before each new attempt of a failed request, and when a request got through after
    // failing; called on the thread that sends.
    std::function<void(const DeployRetryNotice&)> retrying;

    // The platform's public API root, or the environment's override for tests
    // (VESKO_DEPLOY_<PLATFORM>_API_BASE, VESKO_DEPLOY_EDGEONE_STORAGE_BASE: loopback addresses
    // only, since the token goes with every request; VESKO_DEPLOY_POLL_MS,
    // VESKO_DEPLOY_RETRY_DELAY_MS; VESKO_DEPLOY_REQUEST_TIMEOUT_MS, how long one request may
    // wait for its answer, for fakes that never answer).
    [[nodiscard]] static DeployClientOptions forPlatform(const std::string& platform);
};

} // namespace vesko::deploy
