#pragma once

#include <QPointF>
#include <functional>
#include <optional>

namespace mirt::ui_kit {

// Recognises a quick downward swipe from a press and its release: far enough and fast enough
// downwards, whatever the sideways travel.
class DownFlingCloseHelper final {
public:
    static constexpr double kMinVelocity = 800; // pixels per second
    static constexpr double kMinDistance = 40;  // pixels

    explicit DownFlingCloseHelper(double minVelocity = kMinVelocity,
                                  double minDistance = kMinDistance)
        : m_minVelocity(minVelocity), m_minDistance(minDistance)
    {}

    void handlePointerDown(QPointF pos, qint64 timeMs);
    // Calls `onFling` when the gesture that ends here was a downward fling; answers whether it
    // was. A release without a recorded press does nothing.
    bool handlePointerUp(QPointF pos, qint64 timeMs, const std::function<void()>& onFling = {});

private:
    struct Press {
        QPointF pos;
        qint64 timeMs;
    };
    double m_minVelocity;
    double m_minDistance;
    std::optional<Press> m_press;
};

} // namespace mirt::ui_kit
