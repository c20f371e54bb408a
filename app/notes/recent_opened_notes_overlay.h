#pragma once

#include "notes/recent_opened_notes_content.h"

#include <QRect>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::notes {

// The wide recent-notes switcher: a panel over the dimmed window, under the modal surface
// `recentOpenedOverlay`, so that asking for it while it is open closes it and opening any
// other surface closes it too.
class RecentOpenedNotesOverlay final {
public:
    static constexpr int kBoxWidth = 580;
    static constexpr int kMaxBoxHeight = 480;
    static constexpr double kBoxHeightShare = 0.55;
    // From -1 (top) to 1 (bottom).
    static constexpr double kAlignmentY = -0.35;
    static constexpr double kScrimOpacity = 0.45;

    // The panel's box in a window area: 580 wide, the smaller of 55 % of the height and 480
    // tall, centred across and above the middle.
    [[nodiscard]] static QRect boxRect(const QRect& area);

    // Completes once the panel has closed again.
    static QCoro::Task<void> show(QWidget* context, platform::ProviderContainer& ref,
                                  std::optional<QString> currentNoteId,
                                  std::function<QCoro::Task<void>(QString)> onSelected,
                                  std::function<void()> requestEditorFocus);
};

} // namespace mirt::notes
