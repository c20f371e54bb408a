#pragma once

#include "platform/provider.h"

#include <QWidget>
#include <functional>

namespace mirt::spaces {

// The sidebar's last row, filled by a higher layer (the update banner); the composition root
// sets the builder, and without one the sidebar ends with the tag tree.
class SidebarFooterSlot final {
public:
    using Builder = std::function<QWidget*(QWidget* parent)>;

    void setBuilder(Builder builder) { m_builder = std::move(builder); }
    [[nodiscard]] QWidget* build(QWidget* parent) const
    {
        return m_builder ? m_builder(parent) : nullptr;
    }

private:
    Builder m_builder;
};

inline const platform::Provider<SidebarFooterSlot> sidebarFooterSlotProvider{
    "sidebarFooterSlotProvider"};

} // namespace mirt::spaces
