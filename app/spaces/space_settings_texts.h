#pragma once

#include <QString>

namespace mirt::spaces {

// The failure texts that the space settings and the new-space action show: a fixed prefix in
// the active language followed by the error's text.
namespace SpaceSettingsTexts {

[[nodiscard]] QString createFailed(const QString& error);
[[nodiscard]] QString updateFailed(const QString& error);
[[nodiscard]] QString deleteFailed(const QString& error);
[[nodiscard]] QString orderFailed(const QString& error);

} // namespace SpaceSettingsTexts

} // namespace mirt::spaces
