/*
 * Shows the wide recent-notes switcher and works out where its box goes. The shared notifier and
 * search history come from the provider container and reach the host by pointer, so both must
 * outlive the panel. The overlay calls back twice: once to build the barrier colour and the host,
 * and through boxRect for the geometry.
 */
#include "notes/recent_opened_notes_overlay.h"

#include "notes/recent_opened_notes_notifier.h"
#include "notes/recent_opened_notes_overlay_host.h"
#include "platform/provider_container.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_overlay.h"
#include "ui_kit/picker_search_query_history.h"

#include <cmath>

namespace mirt::notes {

QRect RecentOpenedNotesOverlay::boxRect(const QRect& area)
{
    const int width = std::min(kBoxWidth, area.width());
    const int height = static_cast<int>(std::lround(
        std::min(area.height() * kBoxHeightShare, static_cast<double>(kMaxBoxHeight))));
    const int left = area.left() + (area.width() - width) / 2;
    // The free height is split by the alignment: -1 puts none of it above the box, 0 half, 1 all.
    // For an area of 1000 x 800 at the origin the box is 580 x 440, left is 210, and top is 360 *
    // 0.65 / 2 = 117, where centring would give 180.
    const int top = area.top() + static_cast<int>(std::lround((area.height() - height) *
                                                              (1 + kAlignmentY) / 2));
    return {left, top, width, height};
}

QCoro::Task<void> RecentOpenedNotesOverlay::show(
    QWidget* context, platform::ProviderContainer& ref, std::optional<QString> currentNoteId,
    std::function<QCoro::Task<void>(QString)> onSelected,
    std::function<void()> requestEditorFocus)
{
    RecentOpenedNotesNotifier& notes = ref.read(recentOpenedNotesProvider);
    ui_kit::PickerSearchQueryHistory& history = ref.read(
        ui_kit::pickerSearchQueryHistoryProvider(ui_kit::PickerSearchHistoryScope::recentOpenedNotes));
    // The builder captures by reference. What it refers to lives in this coroutine's frame, which
    // stays suspended here until the overlay's task completes.
    co_await ui_kit::showDesktopOverlay(
        context, ref, ui_kit::AppModalSurfaceId::recentOpenedOverlay,
        [&](const ui_kit::DesktopOverlayRoute& route) {
            const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(route.overlay());
            QColor scrim = theme.scheme.scrim.isValid() ? theme.scheme.scrim : QColor(Qt::black);
            scrim.setAlphaF(static_cast<float>(kScrimOpacity));
            route.overlay()->setBarrierColor(scrim);
            // onDismiss and profile are left empty because the host's constructor fills them in.
            auto* host = new RecentOpenedNotesOverlayHost(
                route,
                RecentOpenedNotesContent::Options{.notes = &notes,
                                                  .history = &history,
                                                  .onSelected = onSelected,
                                                  .onDismiss = {},
                                                  .currentNoteId = currentNoteId,
                                                  .profile = {},
                                                  .showCloseButton = true},
                requestEditorFocus, route.overlay());
            return ui_kit::DesktopOverlayContent{
                host, [](const QRect& area, const QWidget&) { return boxRect(area); }};
        });
}

} // namespace mirt::notes
