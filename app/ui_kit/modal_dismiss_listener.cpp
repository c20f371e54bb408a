/*
 * Subscribes with itself as the context, so destroying the surface destroys this child and ends
 * the subscription that captured it.
 */
#include "ui_kit/modal_dismiss_listener.h"

namespace mirt::ui_kit {

ModalDismissListener::ModalDismissListener(ModalEventBus& bus, AppModalSurfaceId surfaceId,
                                           std::function<void()> onDismiss, QObject* surface)
    : QObject(surface), m_surfaceId(surfaceId), m_onDismiss(std::move(onDismiss))
{
    bus.subscribe(this, [this](const ModalDismissRequest& request) {
        // A request carrying this surface's own id leaves it open.
        if (request.dismisses(m_surfaceId) && m_onDismiss)
            m_onDismiss();
    });
}

} // namespace mirt::ui_kit
