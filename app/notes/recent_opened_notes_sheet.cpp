/*
 * Shows the narrow recent-notes switcher as a bottom sheet whose height follows a drag handle. The
 * height is kept as a share of the available area in m_extent: the mouse handlers change it, and
 * placement turns it into a rectangle when the overlay lays the sheet out. The static show builds
 * the overlay and the sheet inside a request to the modal layer, then waits for the overlay's
 * closed signal. The sheet never closes itself directly; each way out goes through the overlay's
 * close.
 */
#include "notes/recent_opened_notes_sheet.h"

#include "notes/recent_opened_notes_notifier.h"
#include "platform/provider_container.h"
#include "ui_kit/app_modal_layer_coordinator.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_completion.h"
#include "ui_kit/modal_dismiss_listener.h"
#include "ui_kit/modal_keyboard_avoidance.h"
#include "ui_kit/modal_overlay.h"
#include "ui_kit/picker_search_query_history.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace mirt::notes {

RecentOpenedNotesSheet::RecentOpenedNotesSheet(ui_kit::ModalOverlay* overlay,
                                               RecentOpenedNotesContent::Options contentOptions,
                                               QWidget* parent)
    : QWidget(parent), m_overlay(overlay)
{
    setObjectName(QStringLiteral("recent-notes-sheet"));
    // Overwrites the caller's value. The reason is dropped because the overlay's close takes none.
    contentOptions.onDismiss = [this](ui_kit::DesktopOverlayFocusRestoreReason) { close(); };
    contentOptions.profile = ui_kit::PickerInteractionProfile::touchSheet;
    contentOptions.showCloseButton = false;
    m_content = new RecentOpenedNotesContent(std::move(contentOptions), this);
    // The layer gives the sheet the keyboard: the list takes it, so the arrows, Enter and
    // Escape work without a tap into the filter first.
    setFocusProxy(m_content);
}

QRect RecentOpenedNotesSheet::placement(const QRect& area) const
{
    const int height = static_cast<int>(std::lround(area.height() * m_extent));
    // QRect::bottom() is top + height - 1, so the 1 is added back to make the sheet end exactly at
    // the area's edge. In an area 800 high from 0, half the height gives a top of 799 + 1 - 400 =
    // 400.
    return {area.left(), area.bottom() + 1 - height, area.width(), height};
}

void RecentOpenedNotesSheet::close()
{
    // The QPointer is null once the overlay has been destroyed; closing is then a no-op.
    if (m_overlay) {
        m_overlay->close();
    }
}

void RecentOpenedNotesSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The content starts below the handle strip. While the sheet is dragged towards zero its
    // height can be less than the strip's 20 px, and the max keeps the content's height from going
    // negative.
    m_content->setGeometry(0, kHandleArea, width(), std::max(0, height() - kHandleArea));
}

void RecentOpenedNotesSheet::paintEvent(QPaintEvent*)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF box = rect();
    // Rounded at the top only.
    path.addRoundedRect(box.adjusted(0, 0, 0, kCornerRadius), kCornerRadius, kCornerRadius);
    const QColor surface = theme.scheme.surfaceContainerLow.isValid()
                               ? theme.scheme.surfaceContainerLow
                               : theme.scheme.surface;
    // The path runs 16 px past the bottom edge, which puts its lower rounded corners outside the
    // widget. The clip cuts them off and leaves a straight edge.
    painter.setClipRect(box);
    painter.fillPath(path, surface);
    QColor handle = theme.scheme.onSurfaceVariant;
    handle.setAlphaF(0.4f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(handle);
    // Centred in the handle strip: in a sheet 400 px wide the 40 x 4 bar sits at x 180, y 8, and a
    // radius of half its height makes the ends round.
    painter.drawRoundedRect(QRectF((width() - kHandleWidth) / 2.0,
                                   (kHandleArea - kHandleHeight) / 2.0, kHandleWidth,
                                   kHandleHeight),
                            kHandleHeight / 2.0, kHandleHeight / 2.0);
}

void RecentOpenedNotesSheet::mousePressEvent(QMouseEvent* event)
{
    // Only a left press in the top strip starts a drag. m_dragStartY holding a value is what marks
    // a drag in progress for the move and release handlers.
    if (event->button() == Qt::LeftButton && event->position().y() < kHandleArea) {
        m_dragStartY = event->globalPosition().y();
        m_dragStartExtent = m_extent;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void RecentOpenedNotesSheet::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragStartY || !m_overlay) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // At least 1, so an area without height does not lead to a division by zero.
    const double available = std::max(1, m_overlay->placementArea().height());
    // Measured in global coordinates because the sheet's top edge moves during the drag, which
    // would shift local positions under a still pointer.
    const double dragged = (event->globalPosition().y() - *m_dragStartY) / available;
    // Below the smallest height the sheet follows the finger down, ready to close.
    m_extent = std::clamp(m_dragStartExtent - dragged, 0.0, kMaxExtent);
    m_overlay->relayout();
}

void RecentOpenedNotesSheet::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragStartY) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The drag ends before the height is judged. At 0.30 or more the sheet stays at the height it
    // was dragged to; below that it closes.
    m_dragStartY.reset();
    if (m_extent < kMinExtent) {
        close();
        return;
    }
}

QCoro::Task<void> RecentOpenedNotesSheet::show(
    QWidget* context, platform::ProviderContainer& ref, std::optional<QString> currentNoteId,
    std::function<QCoro::Task<void>(QString)> onSelected)
{
    ui_kit::AppModalLayerCoordinator& layer = ref.read(ui_kit::appModalLayerCoordinatorProvider);
    RecentOpenedNotesNotifier& notes = ref.read(recentOpenedNotesProvider);
    ui_kit::PickerSearchQueryHistory& history = ref.read(ui_kit::pickerSearchQueryHistoryProvider(
        ui_kit::PickerSearchHistoryScope::recentOpenedNotes));
    // Both objects can be destroyed while the coroutine is suspended, so they are checked through
    // guards before later use.
    QPointer<QWidget> contextGuard(context);
    QPointer<ui_kit::AppModalLayerCoordinator> layerGuard(&layer);
    constexpr auto kSurface = ui_kit::AppModalSurfaceId::recentOpenedSheet;
    co_await layer.requestOpen(kSurface, [&]() -> QCoro::Task<> {
        try {
            // Checked when the opener runs, not when show was called. Throwing takes the path
            // through the catch below, so the layer still hears that the surface is closed.
            if (!contextGuard) {
                throw std::runtime_error("the window of the recent notes sheet is gone");
            }
            ui_kit::ModalCompletion completion;
            auto* overlay = new ui_kit::ModalOverlay(contextGuard);
            overlay->setObjectName(QStringLiteral("sheet.") +
                                   ui_kit::appModalSurfaceName(kSurface));
            QColor scrim = ui_kit::AppThemeNotifier::of(contextGuard).scheme.scrim;
            scrim = scrim.isValid() ? scrim : QColor(Qt::black);
            scrim.setAlphaF(0.4f);
            overlay->setBarrierColor(scrim);
            auto* sheet = new RecentOpenedNotesSheet(
                overlay,
                RecentOpenedNotesContent::Options{.notes = &notes,
                                                  .history = &history,
                                                  .onSelected = onSelected,
                                                  .onDismiss = {},
                                                  .currentNoteId = currentNoteId,
                                                  .profile = {},
                                                  .showCloseButton = false},
                overlay);
            // The sheet stays above an on-screen keyboard.
            new ui_kit::ModalKeyboardAvoidance(overlay, overlay->objectName());
            overlay->setSurface(sheet, [sheet](const QRect& area, const QWidget&) {
                return sheet->placement(area);
            });
            // A dismissal from the layer's bus, a press on the barrier and Escape all only close
            // the overlay; its closed signal then ends the wait below.
            new ui_kit::ModalDismissListener(
                layer.bus(), kSurface, [overlay] { overlay->close(); }, overlay);
            QObject::connect(overlay, &ui_kit::ModalOverlay::barrierPressed, overlay,
                             [overlay] { overlay->close(); });
            QObject::connect(overlay, &ui_kit::ModalOverlay::escapePressed, overlay,
                             [overlay] { overlay->close(); });
            // Connected before open, so a close that comes early is not missed. With completion as
            // the context object, the connection ends when completion goes out of scope.
            QObject::connect(overlay, &ui_kit::ModalOverlay::closed, &completion,
                             [&completion] { completion.finish(); });
            overlay->open();
            co_await completion.wait();
        } catch (...) {
            if (layerGuard) {
                // The coordinator is told on the failure path too, or it would go on counting the
                // surface as open. The rethrow skips the call after the try, so each path notifies
                // once.
                layerGuard->notifyClosed(kSurface);
            }
            throw;
        }
        if (layerGuard) {
            layerGuard->notifyClosed(kSurface);
        }
    });
}

} // namespace mirt::notes
