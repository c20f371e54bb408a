#pragma once

#include "platform/provider_container.h"
#include "ui_kit/app_modal_surface_id.h"
#include "ui_kit/desktop_overlay_focus_restore.h"
#include "ui_kit/modal_overlay.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>

namespace mirt::ui_kit {

// The open layer of one desktop overlay, handed to its content: the content closes the layer
// (on Escape, activation or its toggle) and applies the focus restore with the reason.
class DesktopOverlayRoute final {
public:
    DesktopOverlayRoute(ModalOverlay* overlay, std::shared_ptr<DesktopOverlayFocusRestore> restore)
        : m_overlay(overlay), m_focusRestore(std::move(restore))
    {}

    // Closes the layer; with a reason, applies the focus restore for it.
    void close(std::optional<DesktopOverlayFocusRestoreReason> reason = std::nullopt,
               std::function<void()> requestEditorFocus = {}) const;
    [[nodiscard]] bool isOpen() const { return m_overlay && !m_overlay->isClosing(); }
    [[nodiscard]] DesktopOverlayFocusRestore& focusRestore() const { return *m_focusRestore; }
    [[nodiscard]] ModalOverlay* overlay() const { return m_overlay; }

private:
    QPointer<ModalOverlay> m_overlay;
    std::shared_ptr<DesktopOverlayFocusRestore> m_focusRestore;
};

// What a desktop overlay shows and where; without a placement the content sits at the top
// centre of the window at its preferred size.
struct DesktopOverlayContent {
    QWidget* widget = nullptr;
    ModalOverlay::Placement placement;
};

using DesktopOverlayBuilder = std::function<DesktopOverlayContent(const DesktopOverlayRoute&)>;

struct DesktopOverlayOptions {
    // A restore the caller captured earlier; a new one captures when the overlay opens.
    std::shared_ptr<DesktopOverlayFocusRestore> focusRestore;
    std::function<QCoro::Task<>()> onBeforeOpen;
    std::function<void()> onClosed;
};

// Opens a full-window layer with an invisible barrier under the surface `surfaceId` of the
// modal layer: other surfaces close first, and asking for an open overlay closes it instead.
// Completes when the overlay has closed (or was toggled closed instead of opening). A press on
// the barrier closes it and leaves the focus where it is; Escape that the content does not
// handle closes it and gives the focus back.
QCoro::Task<> showDesktopOverlay(QWidget* context, platform::ProviderContainer& ref,
                                 AppModalSurfaceId surfaceId, DesktopOverlayBuilder builder,
                                 DesktopOverlayOptions options = {});

// The default place of overlay content: top centre, a sixth of the way down.
[[nodiscard]] QRect topCentredPlacement(const QRect& area, const QWidget& content);

} // namespace mirt::ui_kit
