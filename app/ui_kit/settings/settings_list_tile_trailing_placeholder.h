#pragma once

#include "ui_kit/settings/settings_list_tile_trailing_slot.h"

namespace mirt::ui_kit {

// An empty trailing square, for rows with nothing on the right for the moment.
class SettingsListTileTrailingPlaceholder final : public SettingsListTileTrailingSlot {
    Q_OBJECT
public:
    explicit SettingsListTileTrailingPlaceholder(QWidget* parent = nullptr);
};

} // namespace mirt::ui_kit
