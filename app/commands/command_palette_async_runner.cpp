/*
 * Runs a palette action as a coroutine beside a single-shot timer that opens a modal progress card
 * if the action is still going when it fires. Timer callback and coroutine share one guarded
 * pointer to the overlay, through which the coroutine later closes exactly the dialog its own
 * timer opened. When the action ends, by return or by exception, the timer is cancelled, a failure
 * logged, the dialog closed and the failure rethrown, in that order.
 */
#include "commands/command_palette_async_runner.h"

#include "platform/clock.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_overlay.h"

#include <QHBoxLayout>
#include <QLabel>

namespace mirt::commands {

MIRT_LOGGING_CATEGORY(lcPaletteRunner, "mirt.commands.palette_runner")

namespace {

// Marks the overlays opened here; openProgressDialogs() finds them by this object name.
const char* const kProgressName = "command-palette-working";

ui_kit::ModalOverlay* openProgressDialog(QWidget* context)
{
    auto* overlay = new ui_kit::ModalOverlay(context);
    overlay->setObjectName(QString::fromLatin1(kProgressName));
    // The opacity becomes an 8-bit alpha: 255 * 0.54 = 137.7, rounded to 138.
    overlay->setBarrierColor(QColor(0, 0, 0, qRound(255 * CommandPaletteAsyncRunner::kBarrierOpacity)));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(context);
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("command-palette-working-card"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    // Themes without a valid container colour get the plain surface colour.
    const QColor surface = theme.scheme.surfaceContainerHigh.isValid()
                               ? theme.scheme.surfaceContainerHigh
                               : theme.scheme.surface;
    card->setStyleSheet(QStringLiteral("#command-palette-working-card { background: %1; "
                                       "border-radius: 12px; } QLabel { color: %2; }")
                            .arg(surface.name(), theme.scheme.onSurface.name()));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(20, 16, 24, 16);
    row->setSpacing(14);
    auto* ring = new ui_kit::AppProgressRing(20, 2, card);
    ring->setColor(theme.scheme.primary);
    row->addWidget(ring);
    row->addWidget(new QLabel(platform::localized("Working…", "处理中…"), card));
    // Neither the barrier nor Escape closes it: only the end of the action does.
    overlay->setSurface(card, [](const QRect& area, const QWidget& surfaceWidget) {
        // Centres the card at its preferred size: in an 800 x 600 area at the origin, whose
        // center() is (399, 299), a 160 x 52 card lands at (319, 273).
        const QSize size = surfaceWidget.sizeHint();
        return QRect(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2,
                     size.width(), size.height());
    });
    overlay->open();
    return overlay;
}

} // namespace

QList<ui_kit::ModalOverlay*> CommandPaletteAsyncRunner::openProgressDialogs(const QWidget* widget)
{
    QList<ui_kit::ModalOverlay*> found;
    for (ui_kit::ModalOverlay* overlay : ui_kit::ModalOverlay::openOverlays(widget)) {
        // An overlay already on its way out no longer counts as open.
        if (overlay->objectName() == QLatin1String(kProgressName) && !overlay->isClosing())
            found.append(overlay);
    }
    return found;
}

// The action is taken by value so that it and its captures live in the coroutine frame while it is
// suspended.
QCoro::Task<void> CommandPaletteAsyncRunner::runWithDelayedProgress(
    QWidget* context, platform::Clock& clock, std::function<QCoro::Task<void>()> action)
{
    QPointer<QWidget> contextGuard(context);
    if (!contextGuard)
        co_return;
    // Shared with the timer callback, which may fire while the action runs.
    auto dialog = std::make_shared<QPointer<ui_kit::ModalOverlay>>();
    std::unique_ptr<platform::SingleShotTimer> timer =
        clock.startSingleShot(kProgressDelay, [contextGuard, dialog] {
            // The context may be destroyed while the action runs; the action goes on, but no
            // dialog opens.
            if (contextGuard)
                *dialog = openProgressDialog(contextGuard);
        });
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        // Kept rather than passed on at once, so that the clean-up below runs on both paths.
        failure = std::current_exception();
    }
    // Comes first, so that no dialog can open once the action has ended; one that ends before the
    // delay shows none.
    timer->cancel();
    if (failure)
        platform::Logging::logFailure(lcPaletteRunner(), QStringLiteral("palette command"), failure);
    // Closes that very dialog, never whatever else sits on top by now.
    if (*dialog && !(*dialog)->isClosing())
        (*dialog)->close();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace mirt::commands
