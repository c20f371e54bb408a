/*
 * Sends one platform's HTTP requests, repeats them while the failure may pass, and turns a final
 * failure into an exception. json() and expectOk() both go through send(), which leaves judging
 * the last status to them; a status outside 2xx then runs through failFor() to fail(), where the
 * text is scrubbed before it is thrown. The client and the pauses between attempts consult the
 * same cancellation callback, and HttpsCancelled leaves without a retry.
 * DeployClientOptions::forPlatform supplies the address, pauses and limits, with environment
 * overrides laid over the defaults.
 */
#include "deploy/deploy_api.h"

#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace vesko::deploy {

namespace {

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// Takes a whole non-negative decimal number only: "1500" gives 1500 ms and "0" gives no wait,
// while "2s", "-5" or an unset variable gives the fallback.
std::chrono::milliseconds environmentMs(const char* name, std::chrono::milliseconds fallback)
{
    const std::string text = environmentValue(name);
    if (text.empty()) {
        return fallback;
    }
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return end != nullptr && *end == '\0' && value >= 0 ? std::chrono::milliseconds(value)
                                                        : fallback;
}

// The platform's own message out of an error answer, if it has one.
std::string platformMessage(const std::string& body)
{
    // With exceptions off, a body that is no JSON, such as an HTML error page, comes back
    // discarded instead of throwing over the failure being reported.
    const auto parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return {};
    }
    // The first path that holds a string wins. {"error":"x"} has nothing at /error/message, so it
    // is picked up by the bare /error at the end.
    for (const auto* path : {"/error/message", "/message", "/Response/Error/Message",
                             "/Data/Response/Error/Message", "/Message", "/error"}) {
        const nlohmann::json::json_pointer pointer(path);
        if (parsed.contains(pointer) && parsed.at(pointer).is_string()) {
            return parsed.at(pointer).get<std::string>();
        }
    }
    return {};
}

// An address override from the environment, taken only when it points at this machine: the
// deploy token travels with every request, and the override exists for loopback fakes. The
// address is parsed as the client parses it, never compared as text, so that user information
// ("https://127.0.0.1:@elsewhere") cannot move the host.
std::string loopbackOverride(const char* name)
{
    const std::string value = environmentValue(name);
    if (value.empty()) {
        return {};
    }
    const QUrl url(QString::fromStdString(value), QUrl::StrictMode);
    // An absent port reads as -1 and passes; only an explicit 0 is refused. A query or fragment
    // would swallow the path that url() appends later.
    if (!url.isValid() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() ||
        url.port() == 0 || !HttpsClient::isLoopbackHost(url.host().toStdString())) {
        return {};
    }
    // An address that the client's own check rejects counts as no override, so baseUrl keeps its
    // built-in value.
    try {
        (void)HttpsClient::checkedUrl(value);
    } catch (const HttpsTransportError&) {
        return {};
    }
    return value;
}

} // namespace

DeployClientOptions DeployClientOptions::forPlatform(const std::string& platform)
{
    DeployClientOptions options;
    std::string variable;
    if (platform == "vercel") {
        options.baseUrl = "https://api.vercel.com";
        variable = "VESKO_DEPLOY_VERCEL_API_BASE";
    } else if (platform == "netlify") {
        options.baseUrl = "https://api.netlify.com/api/v1";
        variable = "VESKO_DEPLOY_NETLIFY_API_BASE";
    } else if (platform == "edgeone_cn") {
        options.baseUrl = "https://pages-api.cloud.tencent.com/v1";
        variable = "VESKO_DEPLOY_EDGEONE_CN_API_BASE";
    } else if (platform == "edgeone_global") {
        options.baseUrl = "https://pages-api.edgeone.ai/v1";
        variable = "VESKO_DEPLOY_EDGEONE_GLOBAL_API_BASE";
    }
    // An unknown platform leaves both strings empty and throws nothing here;
    // DeployPlatformClient::create is what refuses it.
    if (const std::string base = variable.empty() ? std::string() : loopbackOverride(variable.c_str());
        !base.empty()) {
        options.baseUrl = base;
    }
    // url() only concatenates, so with a path such as "/sites" a trailing slash here would be
    // doubled.
    while (!options.baseUrl.empty() && options.baseUrl.back() == '/') {
        options.baseUrl.pop_back();
    }
    options.storageBaseUrl = loopbackOverride("VESKO_DEPLOY_EDGEONE_STORAGE_BASE");
    options.pollInterval = environmentMs("VESKO_DEPLOY_POLL_MS", options.pollInterval);
    options.retryDelay = environmentMs("VESKO_DEPLOY_RETRY_DELAY_MS", options.retryDelay);
    // The fallback of zero stands for "not set" and leaves the limits alone. The connect timeout
    // is only ever lowered, while the total timeout takes the value as it is.
    if (const auto wait = environmentMs("VESKO_DEPLOY_REQUEST_TIMEOUT_MS", {}); wait.count() > 0) {
        options.limits.connectTimeout = std::min(options.limits.connectTimeout, wait);
        options.limits.totalTimeout = wait;
        // This limit counts whole seconds: 300 ms truncates to 0 and is lifted to 1 s, 2500 ms
        // becomes 2 s.
        options.limits.lowSpeedTime = std::max<std::chrono::seconds>(
            std::chrono::seconds(1), std::chrono::duration_cast<std::chrono::seconds>(wait));
    }
    return options;
}

// Members are initialised in the order the class declares them, so m_options is already filled
// when m_client reads its limits. Keep m_options declared before m_client.
DeployApi::DeployApi(std::string platformName, DeployClientOptions options,
                     SecretScrubber scrubber, std::function<bool()> cancelled)
    : m_platformName(std::move(platformName)), m_options(std::move(options)),
      m_scrubber(std::move(scrubber)), m_cancelled(std::move(cancelled)),
      m_client(m_options.limits)
{
}

std::string DeployApi::url(const std::string& path) const
{
    return m_options.baseUrl + path;
}

HttpsRequest DeployApi::bearerRequest(std::string method, const std::string& path,
                                      const std::string& token) const
{
    HttpsRequest out;
    out.method = std::move(method);
    out.url = url(path);
    out.headers = {{"Authorization", "Bearer " + token}, {"Accept", "application/json"}};
    return out;
}

std::string DeployApi::text(const nlohmann::json& object, const char* key)
{
    // find() on a value that is not an object answers end(), so an array or null also gives the
    // empty string.
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Sleeps in slices of about 50 ms so that a cancellation is noticed soon, and reports it by
// throwing HttpsCancelled. A zero length returns at once without asking.
void DeployApi::pause(std::chrono::milliseconds length) const
{
    const auto end = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < end) {
        if (cancelled()) {
            throw HttpsCancelled();
        }
        // The cast drops fractions of a millisecond; the added 1 ms keeps the last slice from
        // becoming a zero sleep that spins until the end.
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
            std::chrono::milliseconds(50),
            std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now()) +
                std::chrono::milliseconds(1)));
    }
}

// Scrubs after the platform's name is put in front, so the complete text passes the scrubber.
// Status 0 means that no HTTP answer was involved.
void DeployApi::fail(const std::string& message, int status) const
{
    throw DeployApiError(m_scrubber.scrub(m_platformName + ": " + message), status);
}

void DeployApi::notifyRetry(RetryReason reason, int attempt, const std::string& detail) const
{
    if (m_options.retrying) {
        // The total counts the first send too: 3 retries make 4 attempts. The callback may throw
        // to end the run, and that exception leaves send().
        m_options.retrying({.reason = reason,
                            .attempt = static_cast<std::uint32_t>(attempt),
                            .attempts = static_cast<std::uint32_t>(m_options.maxRetries + 1),
                            .detail = m_scrubber.scrub(detail)});
    }
}

HttpsResponse DeployApi::send(HttpsRequest request) const
{
    // Attempts count from 1; a notice names the attempt about to be made.
    for (int attempt = 0;; ++attempt) {
        HttpsResponse response;
        try {
            response = m_client.send(request, m_cancelled);
        } catch (const HttpsCancelled&) {
            throw;
        } catch (const HttpsTransportError& error) {
            if (attempt >= m_options.maxRetries) {
                fail(error.what());
            }
            const bool silent = dynamic_cast<const HttpsTimedOut*>(&error) != nullptr;
            // The loop counts from 0, so the first failure (attempt 0) announces attempt 2.
            notifyRetry(silent ? RetryReason::NoAnswer : RetryReason::Unreachable, attempt + 2,
                        error.what());
            // The pause doubles each time: with the default 1000 ms it is 1, 2 and then 4 seconds.
            pause(m_options.retryDelay * (1 << attempt));
            continue;
        }
        const bool retryable = response.status == 429 || response.status >= 500;
        if (!retryable || attempt >= m_options.maxRetries) {
            // Closes the earlier notices once a retry got a final answer, even a 404. A last 429
            // or 5xx is returned without this notice.
            if (attempt > 0 && !retryable) {
                notifyRetry(RetryReason::Answered, attempt + 1, {});
            }
            return response;
        }
        auto delay = m_options.retryDelay * (1 << attempt);
        if (const auto after = response.headers.find("retry-after");
            after != response.headers.end()) {
            // A Retry-After given as a date parses to 0 and keeps the doubled pause. A number
            // replaces that pause, shorter or longer, up to 30 s: 120 waits 30 s.
            const long seconds = std::strtol(after->second.c_str(), nullptr, 10);
            if (seconds > 0) {
                delay = std::min<std::chrono::milliseconds>(std::chrono::seconds(seconds),
                                                             std::chrono::seconds(30));
            }
        }
        notifyRetry(RetryReason::Failed, attempt + 2, "HTTP " + std::to_string(response.status));
        pause(delay);
    }
}

void DeployApi::failFor(const HttpsResponse& response) const
{
    std::string message;
    if (response.status == 401 || response.status == 403) {
        message = "the access token was refused (HTTP " + std::to_string(response.status) + ")";
    } else {
        message = "request failed (HTTP " + std::to_string(response.status) + ")";
    }
    std::string detail = platformMessage(response.body);
    if (detail.size() > 300) {
        detail.resize(300);
    }
    if (!detail.empty()) {
        message += ": " + detail;
    }
    fail(message, response.status);
}

nlohmann::json DeployApi::json(HttpsRequest request) const
{
    const HttpsResponse response = send(std::move(request));
    if (response.status < 200 || response.status >= 300) {
        failFor(response);
    }
    // An empty body is not valid JSON either, so a call that may be answered without content
    // belongs in expectOk().
    auto parsed = nlohmann::json::parse(response.body, nullptr, false);
    if (parsed.is_discarded()) {
        fail("the platform's answer is not valid JSON", response.status);
    }
    return parsed;
}

void DeployApi::expectOk(HttpsRequest request) const
{
    const HttpsResponse response = send(std::move(request));
    if (response.status < 200 || response.status >= 300) {
        failFor(response);
    }
}

} // namespace vesko::deploy
