#pragma once

#include "ui_kit/app_modal_surface_id.h"
#include "ui_kit/modal_event_bus.h"

#include <QObject>
#include <functional>

namespace mirt::ui_kit {

// Closes one open surface when the modal layer asks every surface but another one to close.
// Lives as a child of the surface, so that it stops listening when the surface goes.
class ModalDismissListener final : public QObject {
    Q_OBJECT
public:
    ModalDismissListener(ModalEventBus& bus, AppModalSurfaceId surfaceId,
                         std::function<void()> onDismiss, QObject* surface);

    [[nodiscard]] AppModalSurfaceId surfaceId() const { return m_surfaceId; }

private:
    AppModalSurfaceId m_surfaceId;
    std::function<void()> m_onDismiss;
};

} // namespace mirt::ui_kit
