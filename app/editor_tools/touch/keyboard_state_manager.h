#pragma once

#include "editor_tools/touch/keyboard_state.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mirt::platform {
class Clock;
class SingleShotTimer;
} // namespace mirt::platform

namespace mirt::editor_tools {

// Turns the window's bottom inset and the platform's keyboard-visibility notices into a
// four-state soft keyboard that settles 120 ms after the inset stops moving. Insets and
// notices are pushed in by the host (the input method binding, or tests).
class KeyboardStateManager final {
public:
    static constexpr std::chrono::milliseconds kSettleDelay{120};

    struct Callbacks {
        std::function<void(const KeyboardStateEvent&)> onStart;
        std::function<void(const KeyboardStateEvent&)> onChange;
        std::function<void(const KeyboardStateEvent&)> onEnd;
        // The view shows a new state.
        std::function<void()> onRebuild;
    };

    KeyboardStateManager(platform::Clock& clock, Callbacks callbacks);
    ~KeyboardStateManager();
    KeyboardStateManager(const KeyboardStateManager&) = delete;
    KeyboardStateManager& operator=(const KeyboardStateManager&) = delete;

    // The bottom inset in logical pixels (the device inset divided by the pixel ratio).
    void setBottomInset(double height);
    void setKeyboardVisible(bool visible);

    // What the view is built from: the state, the height and, settled, the settled height.
    [[nodiscard]] KeyboardStateEvent buildEvent() const;
    [[nodiscard]] KeyboardState state() const { return m_state; }
    [[nodiscard]] double height() const { return m_height; }
    [[nodiscard]] bool isKeyboardPresent() const { return m_present; }

private:
    void moveTo(KeyboardState next);
    void restartTimer();
    void onStable();
    void rebuild() const;

    platform::Clock& m_clock;
    Callbacks m_callbacks;
    KeyboardState m_state = KeyboardState::hidden;
    double m_height = 0;
    std::optional<double> m_settledHeight;
    std::optional<double> m_hidingStartHeight;
    std::unique_ptr<platform::SingleShotTimer> m_timer;
    bool m_present = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor_tools
