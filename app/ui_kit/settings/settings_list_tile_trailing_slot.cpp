/*
 * Fixes its own size and centres the optional child in a grid without margins; adding the child to
 * the layout also makes it this widget's child.
 */
#include "ui_kit/settings/settings_list_tile_trailing_slot.h"

#include <QGridLayout>

namespace mirt::ui_kit {

SettingsListTileTrailingSlot::SettingsListTileTrailingSlot(QWidget* child, QWidget* parent)
    : QWidget(parent), m_child(child)
{
    setFixedSize(kSize, kSize);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    if (child != nullptr)
        grid->addWidget(child, 0, 0, Qt::AlignCenter);
}

} // namespace mirt::ui_kit
