#pragma once

#include "ui_kit/app_modal_surface_id.h"

#include <optional>

namespace mirt::ui_kit {

// The modal layer's state: the surface opened last and not yet reported closed.
struct AppModalLayerState {
    std::optional<AppModalSurfaceId> activeSurfaceId;

    // The initial state, with no active surface.
    [[nodiscard]] static AppModalLayerState empty() { return {}; }

    bool operator==(const AppModalLayerState&) const = default;
};

} // namespace mirt::ui_kit
