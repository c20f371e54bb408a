/*
 * Runs one overlay from opening to closing as a coroutine. The modal layer coordinator is asked
 * for the surface, and the callback given to it captures the focus, builds the content, wires the
 * ways to close and then waits for the overlay's closed signal. Barrier and Escape go through
 * DesktopOverlayRoute::close(), which pairs closing with a focus action, while a dismissal from
 * the modal bus closes the overlay without one.
 */
#include "ui_kit/desktop_overlay.h"

#include "ui_kit/app_modal_layer_coordinator.h"
#include "ui_kit/modal_completion.h"
#include "ui_kit/modal_dismiss_listener.h"
#include "ui_kit/modal_keyboard_avoidance.h"

#include <QWidget>

namespace mirt::ui_kit {

void DesktopOverlayRoute::close(std::optional<DesktopOverlayFocusRestoreReason> reason,
                                std::function<void()> requestEditorFocus) const
{
    // The pointer empties when the overlay is destroyed, so a late call skips the closing but
    // still applies the focus restore for a given reason.
    if (m_overlay)
        m_overlay->close();
    if (reason)
        m_focusRestore->apply(*reason, std::move(requestEditorFocus));
}

QRect topCentredPlacement(const QRect& area, const QWidget& content)
{
    const QSize hint = content.sizeHint();
    // Leaves at least 16 pixels on each side. For an area of 1000 by 600 the width is capped at
    // 968, the top lies at 100 and the height is capped at 600 - 100 - 16 = 484.
    const int width = std::min(hint.width(), area.width() - 32);
    const int maxHeight = area.height() - area.height() / 6 - 16;
    const int height = std::min(
        content.hasHeightForWidth() ? content.heightForWidth(width) : hint.height(), maxHeight);
    return QRect(area.left() + (area.width() - width) / 2, area.top() + area.height() / 6, width,
                 std::max(0, height));
}

QCoro::Task<> showDesktopOverlay(QWidget* context, platform::ProviderContainer& ref,
                                 AppModalSurfaceId surfaceId, DesktopOverlayBuilder builder,
                                 DesktopOverlayOptions options)
{
    AppModalLayerCoordinator& layer = ref.read(appModalLayerCoordinatorProvider);
    // The coroutine can be suspended for as long as the overlay is open, so both objects are held
    // by pointers that empty if they are destroyed meanwhile.
    QPointer<AppModalLayerCoordinator> layerGuard(&layer);
    QPointer<QWidget> contextGuard(context);
    std::shared_ptr<DesktopOverlayFocusRestore> restore =
        options.focusRestore ? options.focusRestore
                             : std::make_shared<DesktopOverlayFocusRestore>();

    // Capturing by reference works because this coroutine's frame, with its parameters and locals,
    // stays alive while it awaits the request.
    co_await layer.requestOpen(surfaceId, [&]() -> QCoro::Task<> {
        auto reportClosed = [&] {
            if (layerGuard)
                layerGuard->notifyClosed(surfaceId);
            if (options.onClosed)
                options.onClosed();
        };
        try {
            // Done before onBeforeOpen and before the overlay exists, since either may move the
            // focus. A capture made earlier by the caller is kept.
            if (!restore->isCaptured())
                restore->capture();
            if (options.onBeforeOpen)
                co_await options.onBeforeOpen();
            // The context may have been destroyed while onBeforeOpen was awaited.
            if (!contextGuard) {
                reportClosed();
                co_return;
            }
            ModalCompletion completion;
            auto* overlay = new ModalOverlay(contextGuard);
            overlay->setObjectName(QStringLiteral("overlay.") + appModalSurfaceName(surfaceId));
            const DesktopOverlayRoute route(overlay, restore);
            DesktopOverlayContent content = builder(route);
            if (content.widget == nullptr) {
                overlay->deleteLater();
                // Lands in the catch block below, which reports the closing before the exception
                // reaches the awaiting caller.
                throw std::runtime_error("desktop overlay built no content");
            }
            new ModalKeyboardAvoidance(overlay, overlay->objectName());
            overlay->setSurface(content.widget,
                                content.placement ? content.placement : topCentredPlacement);
            new ModalDismissListener(
                layer.bus(), surfaceId, [overlay] { overlay->close(); }, overlay);
            // The route is captured by value; its copies share the same focus restore.
            QObject::connect(overlay, &ModalOverlay::barrierPressed, overlay, [route] {
                route.close(DesktopOverlayFocusRestoreReason::barrierDismiss);
            });
            QObject::connect(overlay, &ModalOverlay::escapePressed, overlay,
                             [route] { route.close(DesktopOverlayFocusRestoreReason::escape); });
            // Connected before open() so that the signal cannot be missed. With the completion as
            // context object, the connection ends when that local is destroyed.
            QObject::connect(overlay, &ModalOverlay::closed, &completion,
                             [&completion] { completion.finish(); });
            overlay->open();
            co_await completion.wait();
        } catch (...) {
            // Without this report a failed opening would leave the coordinator and onClosed
            // uninformed.
            reportClosed();
            throw;
        }
        reportClosed();
    });
}

} // namespace mirt::ui_kit
