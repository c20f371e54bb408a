#pragma once

#include "deploy/deploy_client_options.h"
#include "deploy/https_client.h"
#include "deploy/secret_scrubber.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <string>

namespace vesko::deploy {

// A platform answered with a failure; the text is safe to show (credentials scrubbed).
class DeployApiError : public std::runtime_error {
public:
    DeployApiError(const std::string& message, int status)
        : std::runtime_error(message), m_status(status)
    {
    }
    [[nodiscard]] int status() const { return m_status; }

private:
    int m_status;
};

// The request path shared by the platform clients: base address, retries on 429 and 5xx with
// a growing pause, JSON answers, and failure texts that never carry a credential.
class DeployApi final {
public:
    DeployApi(std::string platformName, DeployClientOptions options, SecretScrubber scrubber,
              std::function<bool()> cancelled);

    [[nodiscard]] const DeployClientOptions& options() const { return m_options; }
    [[nodiscard]] std::string url(const std::string& path) const;
    // A request to `path` that carries `token` as its bearer and asks for JSON.
    [[nodiscard]] HttpsRequest bearerRequest(std::string method, const std::string& path,
                                             const std::string& token) const;
    // The string under `key` of a JSON object; empty when absent or not a string.
    [[nodiscard]] static std::string text(const nlohmann::json& object, const char* key);

    // Sends with retries; answers any final response. Transport failures become
    // DeployApiError with status 0 after the retries. Each retry, and an answer after one, is
    // told to options().retrying.
    [[nodiscard]] HttpsResponse send(HttpsRequest request) const;
    // Sends and parses a 2xx JSON answer; any other status throws DeployApiError.
    [[nodiscard]] nlohmann::json json(HttpsRequest request) const;
    // A 2xx answer or DeployApiError.
    void expectOk(HttpsRequest request) const;

    // Waits one poll interval, watching for cancellation.
    void pause(std::chrono::milliseconds length) const;
    [[nodiscard]] bool cancelled() const { return m_cancelled && m_cancelled(); }
    [[nodiscard]] std::string scrub(std::string text) const { return m_scrubber.scrub(std::move(text)); }

    [[noreturn]] void fail(const std::string& message, int status = 0) const;

private:
    [[noreturn]] void failFor(const HttpsResponse& response) const;
    void notifyRetry(RetryReason reason, int attempt, const std::string& detail) const;

    std::string m_platformName;
    DeployClientOptions m_options;
    SecretScrubber m_scrubber;
    std::function<bool()> m_cancelled;
    HttpsClient m_client;
};

} // namespace vesko::deploy
