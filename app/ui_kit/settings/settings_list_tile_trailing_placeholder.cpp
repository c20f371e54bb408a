/*
 * Passes the slot a null child, which leaves its fixed square in the layout with nothing inside.
 */
#include "ui_kit/settings/settings_list_tile_trailing_placeholder.h"

namespace mirt::ui_kit {

SettingsListTileTrailingPlaceholder::SettingsListTileTrailingPlaceholder(QWidget* parent)
    : SettingsListTileTrailingSlot(nullptr, parent)
{
    setObjectName(QStringLiteral("SettingsListTileTrailingPlaceholder"));
}

} // namespace mirt::ui_kit
