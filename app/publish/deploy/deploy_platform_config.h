#pragma once

#include <QString>
#include <optional>

namespace mirt::publish {

// The credentials of one platform. The credentials page edits the token only; a stored key
// pair is passed on to the core and never shown.
struct DeployPlatformConfig {
    std::optional<QString> token;
    std::optional<QString> secretId;
    std::optional<QString> secretKey;

    bool operator==(const DeployPlatformConfig&) const = default;
};

} // namespace mirt::publish
