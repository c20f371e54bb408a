#pragma once

#include "platform/localized_text.h"

#include <QString>
#include <array>
#include <optional>

namespace mirt::publish {

// The hosting platforms a site deploys to, in the order the pages list them.
enum class DeployPlatformKind { vercel, netlify, edgeoneCn, edgeoneGlobal };

inline constexpr std::array<DeployPlatformKind, 4> kDeployPlatformKinds{
    DeployPlatformKind::vercel, DeployPlatformKind::netlify, DeployPlatformKind::edgeoneCn,
    DeployPlatformKind::edgeoneGlobal};

// "vercel", "netlify", "edgeone_cn", "edgeone_global": the name towards the core, in the
// history and as the credentials document's member key.
[[nodiscard]] QString deployPlatformWireValue(DeployPlatformKind kind);
// Trimmed and lower-cased; the older "edgeone" is the China region; anything else is none.
[[nodiscard]] std::optional<DeployPlatformKind> tryParseDeployPlatform(const QString& text);
[[nodiscard]] QString deployPlatformDisplayName(DeployPlatformKind kind,
                                                std::optional<platform::LocalizationKind> language);
// The display name of a wire value; a text that does not parse is shown as it is.
[[nodiscard]] QString deployPlatformWireDisplayName(
    std::optional<platform::LocalizationKind> language, const std::optional<QString>& wire);

} // namespace mirt::publish
