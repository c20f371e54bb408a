#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"
#include "platform/provider_container.h"
#include "ui_kit/app_modal_layer_state.h"
#include "ui_kit/dismiss_counter_notifier.h"
#include "ui_kit/modal_event_bus.h"

#include <QCoro/QCoroTask>
#include <functional>

namespace mirt::ui_kit {

// Keeps at most one modal surface open: opening a surface first asks every other one to close,
// and asking for the surface that is open closes it instead. Every dialog, sheet and overlay
// with a surface id opens through requestOpen.
class AppModalLayerCoordinator final : public platform::Notifier<AppModalLayerState> {
public:
    // Shows the surface and completes once it has closed; may throw.
    using Opener = std::function<QCoro::Task<>()>;

    AppModalLayerCoordinator(ModalEventBus& bus, DismissCounterNotifier& navigationSheetCounter,
                             DismissCounterNotifier& editorSheetCounter, QObject* parent = nullptr);

    [[nodiscard]] std::optional<AppModalSurfaceId> activeSurfaceId() const
    {
        return state().activeSurfaceId;
    }

    // True when the opener ran to its end; false when the request closed the open surface
    // instead (toggle) or the opener failed. Completes only after the surface has closed.
    // The opener must call notifyClosed(id) in a final step, also on failure.
    QCoro::Task<bool> requestOpen(AppModalSurfaceId id, Opener opener);
    // Closes `id` and, through the close-all broadcast, every other open surface.
    QCoro::Task<> dismiss(AppModalSurfaceId id);
    // Closes every surface and forgets the active one.
    QCoro::Task<> dismissAll();
    // The surface `id` has closed; clears the state only when `id` is the active surface.
    void notifyClosed(AppModalSurfaceId id);

    [[nodiscard]] ModalEventBus& bus() const { return m_bus; }

private:
    QCoro::Task<> broadcast(ModalDismissRequest request);
    QCoro::Task<> dismissBeforeOpening(AppModalSurfaceId id);

    ModalEventBus& m_bus;
    DismissCounterNotifier& m_navigationSheetCounter;
    DismissCounterNotifier& m_editorSheetCounter;
    bool m_dismissing = false;
};

// The one coordinator, kept for the life of the state container.
inline const platform::Provider<AppModalLayerCoordinator> appModalLayerCoordinatorProvider{
    "appModalLayerCoordinatorProvider", [](platform::ProviderContainer& container) {
        return std::make_unique<AppModalLayerCoordinator>(
            container.read(appModalLayerEventBusProvider),
            container.read(dismissNavigationAdaptiveSheetProvider),
            container.read(dismissEditorAdaptiveSheetProvider));
    }};

} // namespace mirt::ui_kit
