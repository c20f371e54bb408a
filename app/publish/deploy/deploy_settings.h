#pragma once

#include "publish/deploy/deploy_platform_config.h"
#include "publish/deploy/deploy_platform_kind.h"

#include <optional>

namespace mirt::publish {

// The stored credentials of the four platforms; the empty value has none.
struct DeploySettings {
    std::optional<DeployPlatformConfig> vercel;
    std::optional<DeployPlatformConfig> netlify;
    std::optional<DeployPlatformConfig> edgeoneCn;
    std::optional<DeployPlatformConfig> edgeoneGlobal;

    [[nodiscard]] const std::optional<DeployPlatformConfig>& configFor(DeployPlatformKind kind) const;
    // The kind's record exists and its token, trimmed, is not empty.
    [[nodiscard]] bool isConfiguredFor(DeployPlatformKind kind) const;
    // A copy with the kind's record replaced as a whole.
    [[nodiscard]] DeploySettings withPlatformConfig(DeployPlatformKind kind,
                                                    std::optional<DeployPlatformConfig> config) const;

    bool operator==(const DeploySettings&) const = default;
};

} // namespace mirt::publish
