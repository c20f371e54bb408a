/*
 * Opens the selector card as a desktop overlay and works out where it goes. show hands the overlay
 * host a builder that tints the barrier, creates the panel and supplies panelRect as the placement
 * function. panelRect depends only on the rectangle it is given, so the same area yields the same
 * card.
 */
#include "spaces/space_selector_overlay.h"

#include "spaces/space_selector_overlay_panel.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_overlay.h"

#include <cmath>

namespace mirt::spaces {

QRect SpaceSelectorOverlay::panelRect(const QRect& area)
{
    // For a 1000 x 800 area: 952 px are available and the width is 580; the height is min(480,
    // 520) = 480.
    const int availableWidth = std::max(0, area.width() - 2 * kInset);
    const int availableHeight = std::max(0, area.height() - 2 * kInset);
    const int width = std::min(kMaxWidth, availableWidth);
    const int maxHeight =
        std::min(int(std::floor(area.height() * kMaxHeightFraction)), kMaxHeight);
    const int height = std::min(maxHeight, availableHeight);
    const int left = area.left() + kInset + (availableWidth - width) / 2;
    // The alignment maps -1..1 to a share of the free height: -0.35 gives 0.325. With 272 px free
    // that is 88 px, so the card starts at 112.
    const int top = area.top() + kInset +
                    int(std::lround((availableHeight - height) * (1 + kAlignmentY) / 2));
    return QRect(left, top, width, height);
}

QCoro::Task<> SpaceSelectorOverlay::show(QWidget* context, platform::ProviderContainer& container)
{
    // Captured by address: the container must still exist when the builder runs.
    platform::ProviderContainer* ref = &container;
    co_await ui_kit::showDesktopOverlay(
        context, container, ui_kit::AppModalSurfaceId::spaceSelectorOverlay,
        [ref](const ui_kit::DesktopOverlayRoute& route) {
            if (ui_kit::ModalOverlay* overlay = route.overlay()) {
                const ui_kit::AppColorScheme scheme = ui_kit::AppThemeNotifier::of(overlay).scheme;
                // An invalid theme colour falls back to black; the alpha is replaced in both
                // cases.
                QColor scrim = scheme.scrim.isValid() ? scheme.scrim : QColor(Qt::black);
                scrim.setAlphaF(float(kScrimOpacity));
                overlay->setBarrierColor(scrim);
            }
            ui_kit::DesktopOverlayContent content;
            content.widget = new SpaceSelectorOverlayPanel(*ref, route);
            content.placement = [](const QRect& area, const QWidget&) { return panelRect(area); };
            return content;
        });
}

} // namespace mirt::spaces
