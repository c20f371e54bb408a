/*
 * Shows the selector as a bottom sheet whose height is a share of the area it lies in. open asks
 * the modal layer for the surface, builds overlay and sheet, and stays suspended until the overlay
 * reports that it has closed. While it is open, dragging the top strip changes m_extent and makes
 * the overlay lay out again, which places the sheet through placement. The sheet's own close
 * requests go through closeSheet, while the barrier, Escape and the dismiss listener close the
 * overlay directly; the closed signal ends the wait for all of them.
 */
#include "spaces/space_selector_sheet.h"

#include "platform/logging.h"
#include "spaces/space_selector_content.h"
#include "ui_kit/app_modal_layer_coordinator.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_completion.h"
#include "ui_kit/modal_dismiss_listener.h"
#include "ui_kit/modal_keyboard_avoidance.h"
#include "ui_kit/modal_overlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

MIRT_LOGGING_CATEGORY(lcSelectorSheet, "mirt.spaces.SpaceSelectorSheet")

namespace mirt::spaces {

namespace {

constexpr int kSheetHandleWidth = 40;
constexpr int kSheetHandleHeight = 4;
constexpr int kSheetHandleTop = 10;
// Height of the strip above the content. The handle occupies y 10 to 14 in it, and the same value
// limits where a drag can start.
constexpr int kSheetHandleArea = 22;

} // namespace

SpaceSelectorSheet::SpaceSelectorSheet(platform::ProviderContainer& container,
                                       ui_kit::ModalOverlay* overlay)
    : m_overlay(overlay)
{
    setObjectName(QStringLiteral("SpaceSelectorSheet"));
    setAttribute(Qt::WA_NoSystemBackground);
    SpaceSelectorContent::Options options;
    options.profile = ui_kit::sheetInteractionProfile();
    options.showCloseButton = false;
    // The focus reason is dropped, as the overlay's close call used here takes none.
    options.onClose = [this](ui_kit::DesktopOverlayFocusRestoreReason) { closeSheet(); };
    m_content = new SpaceSelectorContent(container, std::move(options));
    // The layer gives the sheet the keyboard: the picker takes it, so the arrows, Enter and
    // Escape work without a tap into the filter first.
    setFocusProxy(m_content);
    auto* column = new QVBoxLayout(this);
    // The top margin keeps the content out of the handle strip, so presses there reach the sheet
    // itself.
    column->setContentsMargins(0, kSheetHandleArea, 0, 0);
    column->addWidget(m_content);
}

// Does nothing when the overlay is gone or already closing, so several close requests in a row are
// harmless.
void SpaceSelectorSheet::closeSheet()
{
    if (m_overlay && !m_overlay->isClosing())
        m_overlay->close();
}

// QRect::bottom() is the last row inside the rectangle, hence the + 1. With an area of 0..799 and
// an extent of 0.5 the height is 400 and the sheet covers 400..799, flush with the lower edge.
QRect SpaceSelectorSheet::placement(const QRect& area) const
{
    const int height = int(std::lround(area.height() * m_extent));
    return QRect(area.left(), area.bottom() + 1 - height, area.width(), height);
}

void SpaceSelectorSheet::paintEvent(QPaintEvent*)
{
    const ui_kit::AppColorScheme scheme = ui_kit::AppThemeNotifier::of(this).scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box reaches 16 px below the widget, which cuts off the lower rounded corners and leaves
    // only the upper ones visible.
    const QRectF box = QRectF(rect()).adjusted(0, 0, 0, kRadius);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(path, scheme.surface);
    QColor handle = scheme.onSurfaceVariant;
    handle.setAlphaF(0.4f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(handle);
    // A radius of 2 is half the handle's height, so its ends are fully round.
    painter.drawRoundedRect(QRectF((width() - kSheetHandleWidth) / 2.0, kSheetHandleTop,
                                   kSheetHandleWidth, kSheetHandleHeight),
                            2, 2);
}

void SpaceSelectorSheet::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && event->position().y() <= kSheetHandleArea) {
        m_dragging = true;
        m_belowMinimum = false;
        // Global coordinates, because the sheet's top edge moves during the drag and a local y
        // would move along with it.
        m_dragStartY = event->globalPosition().y();
        m_dragStartExtent = m_extent;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SpaceSelectorSheet::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !m_overlay) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // At least 1, so an empty area cannot cause a division by zero.
    const double areaHeight = std::max(1, m_overlay->placementArea().height());
    // Screen y grows downwards, so moving up enlarges the sheet: 80 px up in an 800 px area takes
    // 0.5 to 0.6. Measuring from the start of the drag keeps rounding errors from adding up.
    const double wanted =
        m_dragStartExtent - (event->globalPosition().y() - m_dragStartY) / areaHeight;
    // Taken from the unclamped value: at 0.25 the sheet stays at 0.30 but is marked for closing.
    // Pulling back above 0.30 before the release clears the mark.
    m_belowMinimum = wanted < kMinExtent;
    m_extent = std::clamp(wanted, kMinExtent, kMaxExtent);
    m_overlay->relayout();
    event->accept();
}

void SpaceSelectorSheet::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    event->accept();
    // Pulled past the smallest height: the sheet goes away, like any modal bottom sheet.
    if (m_belowMinimum)
        closeSheet();
}

QCoro::Task<> SpaceSelectorSheet::open(QWidget* context, platform::ProviderContainer& container)
{
    auto& layer = container.read(ui_kit::appModalLayerCoordinatorProvider);
    // Coordinator and context can be destroyed while this coroutine is suspended, so both are
    // checked again after it resumes.
    QPointer<ui_kit::AppModalLayerCoordinator> layerGuard(&layer);
    QPointer<QWidget> contextGuard(context);
    platform::ProviderContainer* ref = &container;
    constexpr auto kSurface = ui_kit::AppModalSurfaceId::spaceSelectorSheet;
    // Capturing by reference works because the locals live in this coroutine's frame, which waits
    // here until requestOpen has finished.
    co_await layer.requestOpen(kSurface, [&]() -> QCoro::Task<> {
        // Failures end here and are logged, so the surface is still reported as closed below.
        try {
            if (contextGuard) {
                ui_kit::ModalCompletion completion;
                auto* overlay = new ui_kit::ModalOverlay(contextGuard);
                overlay->setObjectName(QStringLiteral("overlay.spaceSelectorSheet"));
                const ui_kit::AppColorScheme scheme = ui_kit::AppThemeNotifier::of(overlay).scheme;
                QColor scrim = scheme.scrim.isValid() ? scheme.scrim : QColor(Qt::black);
                scrim.setAlphaF(float(kScrimOpacity));
                overlay->setBarrierColor(scrim);
                auto* sheet = new SpaceSelectorSheet(*ref, overlay);
                overlay->setSurface(sheet, [sheet](const QRect& area, const QWidget&) {
                    return sheet->placement(area);
                });
                new ui_kit::ModalKeyboardAvoidance(overlay, overlay->objectName(),
                                                   kKeyboardLiftMs);
                new ui_kit::ModalDismissListener(
                    layer.bus(), kSurface, [overlay] { overlay->close(); }, overlay);
                QObject::connect(overlay, &ui_kit::ModalOverlay::barrierPressed, overlay,
                                 [overlay] { overlay->close(); });
                QObject::connect(overlay, &ui_kit::ModalOverlay::escapePressed, overlay,
                                 [overlay] { overlay->close(); });
                // Connected before open, so a close that follows at once still finishes the wait.
                // With completion as the context object, the connection ends when it is destroyed.
                QObject::connect(overlay, &ui_kit::ModalOverlay::closed, &completion,
                                 [&completion] { completion.finish(); });
                overlay->open();
                co_await completion.wait();
            }
        } catch (...) {
            qCWarning(lcSelectorSheet).noquote()
                << "Opening the space selector panel failed:"
                << platform::Logging::describe(std::current_exception());
        }
        // Reached after a normal close, after a failure and when the context was already gone.
        if (layerGuard)
            layerGuard->notifyClosed(kSurface);
    });
}

} // namespace mirt::spaces
