/*
 * Runs modal surfaces one at a time. A request to open broadcasts a dismissal, triggers the sheet
 * counters that apply, records the new surface as active and then awaits its opener; closing goes
 * through the same bus and counters and clears the record. The work spans several turns of the
 * event loop, so the coroutines hold a QPointer to the coordinator and check it after waiting,
 * before touching members again.
 */
#include "ui_kit/app_modal_layer_coordinator.h"

#include "platform/deferred.h"
#include "platform/logging.h"

#include <QPointer>
#include <exception>

namespace mirt::ui_kit {

namespace {

MIRT_LOGGING_CATEGORY(lcModalLayer, "mirt.ui_kit.AppModalLayerCoordinator")

QString describe(const std::exception_ptr& failure)
{
    return platform::Logging::describe(failure);
}

} // namespace

AppModalLayerCoordinator::AppModalLayerCoordinator(ModalEventBus& bus,
                                                   DismissCounterNotifier& navigationSheetCounter,
                                                   DismissCounterNotifier& editorSheetCounter,
                                                   QObject* parent)
    : Notifier(AppModalLayerState::empty(), parent), m_bus(bus),
      m_navigationSheetCounter(navigationSheetCounter), m_editorSheetCounter(editorSheetCounter)
{}

QCoro::Task<bool> AppModalLayerCoordinator::requestOpen(AppModalSurfaceId id, Opener opener)
{
    QPointer<AppModalLayerCoordinator> self(this);
    if (state().activeSurfaceId == id) {
        co_await dismiss(id);
        co_return false;
    }
    co_await dismissBeforeOpening(id);
    if (!self)
        co_return false;
    // Recorded before the opener runs, so a second request for the same surface while it is shown
    // takes the toggle branch above.
    setState(AppModalLayerState{id});

    std::exception_ptr failure;
    try {
        co_await opener();
    } catch (...) {
        // Opener failures are logged and become a false result; they do not reach the caller.
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    qCCritical(lcModalLayer).noquote()
        << QStringLiteral("打开模态表面失败: ") + toString(id) << describe(failure);
    if (self)
        notifyClosed(id);
    co_return false;
}

QCoro::Task<> AppModalLayerCoordinator::dismiss(AppModalSurfaceId id)
{
    // A dismissal that arrives while another is running returns at once, without waiting for it to
    // finish.
    if (m_dismissing)
        co_return;
    m_dismissing = true;
    QPointer<AppModalLayerCoordinator> self(this);
    std::exception_ptr failure;
    try {
        co_await broadcast(ModalDismissRequest{std::nullopt});
        if (self) {
            if (id == AppModalSurfaceId::navigationSheet)
                m_navigationSheetCounter.trigger();
            else if (id == AppModalSurfaceId::propertiesSheet ||
                     id == AppModalSurfaceId::previewSheet)
                m_editorSheetCounter.trigger();
            notifyClosed(id);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        qCCritical(lcModalLayer).noquote()
            << QStringLiteral("关闭模态表面失败: ") + toString(id) << describe(failure);
        // Clears the record even after a failure; otherwise the next request for this surface
        // would toggle instead of open.
        notifyClosed(id);
    }
    // Reached after success and failure alike, since a flag left set would turn later calls to
    // dismiss into no-ops.
    m_dismissing = false;
}

QCoro::Task<> AppModalLayerCoordinator::dismissAll()
{
    QPointer<AppModalLayerCoordinator> self(this);
    co_await broadcast(ModalDismissRequest{std::nullopt});
    if (!self)
        co_return;
    m_navigationSheetCounter.trigger();
    m_editorSheetCounter.trigger();
    setState(AppModalLayerState::empty());
}

void AppModalLayerCoordinator::notifyClosed(AppModalSurfaceId id)
{
    // A late report cannot erase a newer surface: if B has replaced A, notifyClosed(A) changes
    // nothing.
    if (state().activeSurfaceId == id)
        setState(AppModalLayerState::empty());
}

QCoro::Task<> AppModalLayerCoordinator::broadcast(ModalDismissRequest request)
{
    m_bus.fire(request);
    // Listeners receive the request in a later turn; let them run before the caller goes on.
    co_await platform::microtask();
}

QCoro::Task<> AppModalLayerCoordinator::dismissBeforeOpening(AppModalSurfaceId id)
{
    QPointer<AppModalLayerCoordinator> self(this);
    co_await broadcast(ModalDismissRequest{id});
    if (!self)
        co_return;
    // Spares the counter of the sheet's own group. Going from propertiesSheet to previewSheet thus
    // leaves the editor counter alone and relies on the broadcast.
    switch (id) {
    case AppModalSurfaceId::navigationSheet:
        m_editorSheetCounter.trigger();
        break;
    case AppModalSurfaceId::propertiesSheet:
    case AppModalSurfaceId::previewSheet:
        m_navigationSheetCounter.trigger();
        break;
    default:
        m_navigationSheetCounter.trigger();
        m_editorSheetCounter.trigger();
        break;
    }
    // Read after the broadcast, because a listener may already have reported its surface closed.
    const auto previous = state().activeSurfaceId;
    if (previous && *previous != id)
        notifyClosed(*previous);
}

} // namespace mirt::ui_kit
