#pragma once

#include "platform/provider_container.h"

class QWidget;

namespace mirt::ui_kit {

// Lets widgets find the state container of the window they live in: the frame attaches the
// container to its root widget, and any widget below (overlays included) looks it up.
class ProviderScope final {
public:
    static void attach(QWidget* root, platform::ProviderContainer* container);
    // The container of the nearest attached ancestor (the widget itself included); null when
    // none is attached.
    [[nodiscard]] static platform::ProviderContainer* containerOf(const QWidget* widget);
};

} // namespace mirt::ui_kit
