#pragma once

#include "ui_kit/app_modal_surface_id.h"

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::ui_kit {

// The dialog's size class on wide windows (compact: small forms, 400 wide).
enum class AdaptiveModalSize { standard, large, compact };

// How the modal shows on narrow windows: a sheet that opens at 92 % of the height and can be
// dragged down to close, or one that stays at least 92 % high and cannot be dragged closed.
enum class AdaptiveModalNarrowPresentation { sheet, fullScreen };

class ModalEventBus;

struct AdaptiveModalOptions {
    AdaptiveModalNarrowPresentation narrowPresentation = AdaptiveModalNarrowPresentation::sheet;
    AdaptiveModalSize size = AdaptiveModalSize::standard;
    // With an id (and the layer's bus), the modal closes when the layer asks other surfaces to.
    std::optional<AppModalSurfaceId> surfaceId;
    ModalEventBus* dismissBus = nullptr;
    // Asked before Escape, a press on the barrier or a pull-down leaves the top page or closes
    // the modal, so that a page holding unsaved input can keep it; none lets them go at once.
    std::function<QCoro::Task<bool>()> confirmLeave;
};

} // namespace mirt::ui_kit
