/*
 * Keeps one optional record per deploy platform and looks it up or replaces it by kind.
 */
#include "publish/deploy/deploy_settings.h"

namespace mirt::publish {

const std::optional<DeployPlatformConfig>& DeploySettings::configFor(DeployPlatformKind kind) const
{
    switch (kind) {
    case DeployPlatformKind::vercel:
        return vercel;
    case DeployPlatformKind::netlify:
        return netlify;
    case DeployPlatformKind::edgeoneCn:
        return edgeoneCn;
    case DeployPlatformKind::edgeoneGlobal:
        break;
    }
    // Outside the switch so that every path returns; edgeoneGlobal breaks to here.
    return edgeoneGlobal;
}

bool DeploySettings::isConfiguredFor(DeployPlatformKind kind) const
{
    const auto& config = configFor(kind);
    // Only the token decides: a missing record, a missing token or one of blanks alone reads as
    // not configured.
    return config && config->token && !config->token->trimmed().isEmpty();
}

DeploySettings DeploySettings::withPlatformConfig(DeployPlatformKind kind,
                                                  std::optional<DeployPlatformConfig> config) const
{
    // Changes a copy and leaves this object as it was; passing an empty config removes the
    // platform's record.
    DeploySettings copy = *this;
    switch (kind) {
    case DeployPlatformKind::vercel:
        copy.vercel = std::move(config);
        break;
    case DeployPlatformKind::netlify:
        copy.netlify = std::move(config);
        break;
    case DeployPlatformKind::edgeoneCn:
        copy.edgeoneCn = std::move(config);
        break;
    case DeployPlatformKind::edgeoneGlobal:
        copy.edgeoneGlobal = std::move(config);
        break;
    }
    return copy;
}

} // namespace mirt::publish
