#pragma once

#include "spaces/space_list_state.h"

#include <QString>
#include <optional>

namespace mirt::settings {

// Turns the exchange pages' space choices into the core's space folder: none (no filter, no
// default), "" (the inbox) or a space's name. A token of a space that is no longer listed
// gives none, so a space deleted meanwhile neither filters an export nor becomes a default.
class ExchangeSpaceTokens final {
public:
    [[nodiscard]] static std::optional<QString>
    exportByDirFromToken(const QString& token, const spaces::SpaceListWithCountOut& spaceList);
    [[nodiscard]] static std::optional<QString>
    importDefaultDirFromToken(const QString& token,
                              const spaces::SpaceListWithCountOut& spaceList);
    // The "ignore the space in the metadata block" flag only counts with a default space.
    [[nodiscard]] static std::optional<bool> importForceDirFromState(bool flag,
                                                                     const QString& token);
};

} // namespace mirt::settings
