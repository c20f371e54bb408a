#pragma once

#include <QTimer>
#include <functional>

namespace mirt::engine {

// The caret's blink phase: on at once when blinking starts, then inverted every 500 ms; off
// when blinking stops.
class CodeCursorBlinkController final {
public:
    static constexpr int kBlinkIntervalMs = 500;

    explicit CodeCursorBlinkController(std::function<void(bool)> onChanged);

    [[nodiscard]] bool value() const { return m_visible; }
    [[nodiscard]] bool isBlinking() const { return m_timer.isActive(); }
    void startBlink();
    void stopBlink();
    void dispose();

private:
    void setVisible(bool visible);

    std::function<void(bool)> m_onChanged;
    QTimer m_timer;
    bool m_visible = false;
    bool m_disposed = false;
};

} // namespace mirt::engine
