#pragma once

#include "platform/provider_container.h"

#include <QCoro/QCoroTask>
#include <QRect>

class QWidget;

namespace mirt::spaces {

// The space and tag selector on wide windows: a centred card over a 45 % scrim, opened as the
// desktop overlay `spaceSelectorOverlay` (another surface opening closes it).
class SpaceSelectorOverlay final {
public:
    static constexpr int kMaxWidth = 580;
    static constexpr int kMaxHeight = 520;
    static constexpr double kMaxHeightFraction = 0.6;
    static constexpr int kInset = 24;
    // Vertical alignment from -1 (top) to 1 (bottom): somewhat above the centre.
    static constexpr double kAlignmentY = -0.35;
    static constexpr double kScrimOpacity = 0.45;

    // Completes when the overlay has closed.
    static QCoro::Task<> show(QWidget* context, platform::ProviderContainer& container);
    // The card's place in the window's rectangle.
    [[nodiscard]] static QRect panelRect(const QRect& area);
};

} // namespace mirt::spaces
