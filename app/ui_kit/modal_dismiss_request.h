#pragma once

#include "ui_kit/app_modal_surface_id.h"

#include <optional>

namespace mirt::ui_kit {

// The broadcast that asks open surfaces to close: every surface other than `surfaceId` closes;
// with no id every surface closes.
struct ModalDismissRequest {
    std::optional<AppModalSurfaceId> surfaceId;

    // Whether a surface listening under `listenerId` must close for this request.
    [[nodiscard]] bool dismisses(AppModalSurfaceId listenerId) const
    {
        return surfaceId != listenerId;
    }

    bool operator==(const ModalDismissRequest&) const = default;
};

} // namespace mirt::ui_kit
