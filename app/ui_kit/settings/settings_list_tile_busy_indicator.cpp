/*
 * Fills the trailing slot with a progress ring sized from the theme's icon size, rounded to whole
 * pixels, or 24 when the theme gives none.
 */
#include "ui_kit/settings/settings_list_tile_busy_indicator.h"

#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"

#include <cmath>

namespace mirt::ui_kit {

namespace {

int busyRingSize(const QWidget* context)
{
    const double icon = AppThemeNotifier::of(context).controls.iconSize;
    return icon > 0 ? int(std::lround(icon)) : 24;
}

} // namespace

SettingsListTileBusyIndicator::SettingsListTileBusyIndicator(QWidget* parent)
    : SettingsListTileTrailingSlot(new AppProgressRing(busyRingSize(parent), 2), parent)
{
    setObjectName(QStringLiteral("SettingsListTileBusyIndicator"));
}

// The cast relies on the constructor, which passes an AppProgressRing as the slot's child.
AppProgressRing* SettingsListTileBusyIndicator::ring() const
{
    return static_cast<AppProgressRing*>(child());
}

} // namespace mirt::ui_kit
