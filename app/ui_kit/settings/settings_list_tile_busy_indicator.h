#pragma once

#include "ui_kit/settings/settings_list_tile_trailing_slot.h"

namespace mirt::ui_kit {

class AppProgressRing;

// A trailing square with a turning ring (2-pixel stroke, primary colour, icon sized).
class SettingsListTileBusyIndicator final : public SettingsListTileTrailingSlot {
    Q_OBJECT
public:
    explicit SettingsListTileBusyIndicator(QWidget* parent = nullptr);

    [[nodiscard]] AppProgressRing* ring() const;
};

} // namespace mirt::ui_kit
