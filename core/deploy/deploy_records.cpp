/*
 * Gives deploy parameters a printable form without their credentials, and hands out those
 * credentials for scrubbing.
 */
#include "deploy/deploy_records.h"

namespace vesko::deploy {

namespace {

// A credential that is present but empty still shows as redacted.
std::string redactedField(const std::optional<std::string>& value)
{
    return value.has_value() ? "<redacted>" : "null";
}

} // namespace

std::string DeployParams::toString() const
{
    return "DeployParams(platform: " + platform + ", token: " + redactedField(token) +
           ", secretId: " + redactedField(secretId) + ", secretKey: " + redactedField(secretKey) +
           ", remoteSiteId: " + remoteSiteId + ", reExport: " + (reExport ? "true" : "false") +
           ")";
}

std::vector<std::string> DeployParams::secrets() const
{
    std::vector<std::string> out;
    for (const auto* value : {&token, &secretId, &secretKey}) {
        // Empty values are left out because an empty string has no text to scrub.
        if (value->has_value() && !(*value)->empty()) {
            out.push_back(**value);
        }
    }
    return out;
}

} // namespace vesko::deploy
