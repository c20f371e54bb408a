/*
 * Translates a dropdown token into what a run hands to the core. The fixed tokens are compared
 * first, and any other token is looked up as a space id in the list the caller passes, so that
 * list should be current.
 */
#include "settings/exchange/exchange_space_tokens.h"

#include "spaces/app_space_dropdown_entries.h"

namespace mirt::settings {

namespace {

using spaces::AppSpaceDropdownEntries;

// Goes from id to name: with one space of id "7" named "Work", token "7" gives "Work" and "8"
// gives none.
std::optional<QString> spaceNameOf(const QString& token,
                                   const spaces::SpaceListWithCountOut& spaceList)
{
    for (const spaces::SpaceItemWithCount& item : spaceList.spaces) {
        if (item.space.id == token)
            return item.space.name;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString>
ExchangeSpaceTokens::exportByDirFromToken(const QString& token,
                                          const spaces::SpaceListWithCountOut& spaceList)
{
    if (token == QLatin1String(AppSpaceDropdownEntries::kExchangeExportAll))
        return std::nullopt;
    // The inbox has a result of its own and must be caught before the lookup, which knows space
    // ids only.
    if (token == QLatin1String(AppSpaceDropdownEntries::kExchangeInbox))
        return QString(QLatin1String(""));
    return spaceNameOf(token, spaceList);
}

std::optional<QString>
ExchangeSpaceTokens::importDefaultDirFromToken(const QString& token,
                                               const spaces::SpaceListWithCountOut& spaceList)
{
    if (token == QLatin1String(AppSpaceDropdownEntries::kExchangeImportUnset))
        return std::nullopt;
    if (token == QLatin1String(AppSpaceDropdownEntries::kExchangeInbox))
        return QString(QLatin1String(""));
    return spaceNameOf(token, spaceList);
}

std::optional<bool> ExchangeSpaceTokens::importForceDirFromState(bool flag, const QString& token)
{
    // None differs from false here: without a default space the flag is not given at all,
    // otherwise it passes unchanged.
    if (token == QLatin1String(AppSpaceDropdownEntries::kExchangeImportUnset))
        return std::nullopt;
    return flag;
}

} // namespace mirt::settings
