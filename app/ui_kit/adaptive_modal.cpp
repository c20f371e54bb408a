/*
 * Puts a modal on the screen and turns its closing into the result of a coroutine. show() picks
 * sheet or dialog, creates the overlay and the completion, has openSurface() wire them to a new
 * surface and then waits on the completion. open() wraps show() in a request to the modal layer
 * and reports the close to it. Widgets inside find their modal by walking up their parents.
 */
#include "ui_kit/adaptive_modal.h"

#include "platform/logging.h"
#include "ui_kit/adaptive_modal_surface.h"
#include "ui_kit/app_modal_layer_coordinator.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_completion.h"
#include "ui_kit/modal_dismiss_listener.h"
#include "ui_kit/modal_keyboard_avoidance.h"
#include "ui_kit/modal_layout.h"
#include "ui_kit/modal_overlay.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <stdexcept>

namespace mirt::ui_kit {

namespace {

MIRT_LOGGING_CATEGORY(lcAdaptiveModal, "mirt.ui_kit.AdaptiveModal")

// The toolkit's sheet barrier is darker than the dialog's 40 % scrim.
constexpr double kDialogBarrierOpacity = 0.40;
constexpr double kSheetBarrierOpacity = 0.54;

// Builds the modal's frame inside `overlay` and shows it; throws when the first page cannot be
// built.
void openSurface(ModalOverlay* overlay, bool narrow, QString initialRoute,
                 ModalRouteFactory onGenerateRoute, const AdaptiveModalOptions& options,
                 const AppTheme& theme, ModalCompletion* completion)
{
    auto* surface = new AdaptiveModalSurface(narrow, options, theme, std::move(onGenerateRoute),
                                             completion, overlay);
    // The overlay owns the surface from here on, also when the first page fails.
    overlay->setSurface(
        surface, [surface](const QRect& area, const QWidget&) { return surface->placement(area); });
    // A false return means that the route gave no page; the throw takes the failure to show(),
    // which logs it and drops the overlay.
    if (!surface->navigator()->pushNamed(initialRoute))
        throw std::invalid_argument("unknown page " + initialRoute.toStdString());
    if (!narrow)
        qCDebug(lcAdaptiveModal).noquote() << "[adaptiveModal.dialog] [showAsDialog] entry";

    // A theme without a valid scrim gets black. Any alpha the scrim brings along is overwritten on
    // the next line.
    QColor barrier = theme.scheme.scrim.isValid() ? theme.scheme.scrim : QColor(Qt::black);
    barrier.setAlphaF(float(narrow ? kSheetBarrierOpacity : kDialogBarrierOpacity));
    overlay->setBarrierColor(barrier);
    // Sheets keep above an on-screen keyboard; dialogs stay centred.
    if (narrow)
        new ModalKeyboardAvoidance(overlay, QStringLiteral("adaptiveModal.sheet"));
    // open() sets both of these. A dismissal from the bus calls close() directly, not the dismiss
    // chain that Escape and the barrier run.
    if (options.surfaceId && options.dismissBus != nullptr) {
        new ModalDismissListener(
            *options.dismissBus, *options.surfaceId, [surface] { surface->close(); }, surface);
    }
    // A press on the barrier is a request to go back: it runs the same chain as Escape.
    QObject::connect(overlay, &ModalOverlay::barrierPressed, surface,
                     [surface] { surface->runDismissChain(); });
    QObject::connect(overlay, &ModalOverlay::escapePressed, surface,
                     [surface] { surface->runDismissChain(); });
    // A window that goes away takes the modal with it; the caller still gets its answer.
    QObject::connect(overlay, &ModalOverlay::closed, completion,
                     [completion] { completion->finish(); });
    overlay->open();
}

} // namespace

// Starts at the widget itself and takes the nearest surface above it, so inside nested modals the
// inner one answers. A null widget gives null.
AdaptiveModalScope* AdaptiveModalScope::maybeOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* surface = qobject_cast<const AdaptiveModalSurface*>(w))
            return const_cast<AdaptiveModalSurface*>(surface);
    }
    return nullptr;
}

// For widgets known to sit in a modal. The assertion is compiled out of release builds, so a
// caller that is not sure must use maybeOf() and test for null.
AdaptiveModalScope& AdaptiveModalScope::of(const QWidget* widget)
{
    AdaptiveModalScope* scope = maybeOf(widget);
    Q_ASSERT_X(scope != nullptr, "AdaptiveModalScope::of", "the widget is not inside a modal");
    return *scope;
}

QCoro::Task<QVariant> AdaptiveModal::show(QWidget* context, QString initialRoute,
                                          ModalRouteFactory onGenerateRoute,
                                          AdaptiveModalOptions options)
{
    if (context == nullptr)
        co_return QVariant();
    QWidget* window = context->window();
    // Decided once per modal: the flag is passed on by value, and a later resize of the window
    // does not come back here.
    const bool narrow = ModalLayout::isAdaptiveModalNarrow(window->width());
    qCDebug(lcAdaptiveModal).noquote()
        << QStringLiteral("[adaptiveModal] [show] isNarrow=%1 size=(%2x%3) initialRoute=%4")
               .arg(narrow ? QStringLiteral("true") : QStringLiteral("false"))
               .arg(window->width())
               .arg(window->height())
               .arg(initialRoute);

    const AppTheme theme = AppThemeNotifier::of(context);
    // Owned by this coroutine's frame, while the surface and the handler of the overlay's closed
    // signal hold the bare pointer. It has to last until wait() ends.
    auto completion = std::make_unique<ModalCompletion>();
    auto* overlay = new ModalOverlay(context);
    try {
        openSurface(overlay, narrow, initialRoute, std::move(onGenerateRoute), options, theme,
                    completion.get());
    } catch (...) {
        qCCritical(lcAdaptiveModal).noquote()
            << "Showing the modal failed:" << initialRoute
            << platform::Logging::describe(std::current_exception());
        overlay->deleteLater();
        co_return QVariant();
    }
    co_return co_await completion->wait();
}

QCoro::Task<QVariant> AdaptiveModal::open(platform::ProviderContainer& container, QWidget* context,
                                          AppModalSurfaceId id, QString initialRoute,
                                          ModalRouteFactory onGenerateRoute,
                                          AdaptiveModalOptions options)
{
    AppModalLayerCoordinator& layer = container.read(appModalLayerCoordinatorProvider);
    options.surfaceId = id;
    options.dismissBus = &layer.bus();
    QPointer<QWidget> guard(context);
    QPointer<AppModalLayerCoordinator> layerGuard(&layer);
    QVariant result;
    // The callback holds this coroutine's locals by reference, so it must not run after
    // requestOpen() has completed. When the layer does not run it, or the context is gone by then,
    // the result stays invalid.
    co_await layer.requestOpen(id, [&]() -> QCoro::Task<> {
        try {
            if (guard)
                result = co_await show(guard, initialRoute, onGenerateRoute, options);
        } catch (...) {
            // The close is reported on the failing path as well, before the exception goes on to
            // requestOpen().
            if (layerGuard)
                layerGuard->notifyClosed(id);
            throw;
        }
        if (layerGuard)
            layerGuard->notifyClosed(id);
    });
    co_return result;
}

} // namespace mirt::ui_kit
