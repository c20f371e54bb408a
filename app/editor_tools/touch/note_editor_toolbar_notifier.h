#pragma once

#include "editor_tools/touch/keyboard_state.h"
#include "platform/notifier.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mirt::platform {
class Clock;
class SingleShotTimer;
} // namespace mirt::platform

namespace mirt::editor_tools {

// The state of one open editor's touch toolbars: editor focus, the last keyboard event, the
// command panel (open, tab, the height it keeps from the last real keyboard), the hand-over
// from the panel back to the keyboard with its watchdog, and double-press tab cycling.
// `changed()` follows every operation that changes what is shown.
class NoteEditorToolbarNotifier final : public platform::NotifierBase {
    Q_OBJECT
public:
    static constexpr double kRealKeyboardMinHeight = 150;
    static constexpr double kDefaultPanelHeight = 260;
    static constexpr double kFallbackPanelFraction = 0.33;
    static constexpr double kFallbackPanelMax = 320;
    static constexpr std::chrono::milliseconds kDoublePressWindow{700};
    static constexpr std::chrono::milliseconds kSwitchWatchdog{300};

    // What the notifier asks of the platform and the editor.
    struct Platform {
        std::function<void()> showSoftKeyboard;
        std::function<void()> hideSoftKeyboard;
        // Runs a callback after the next frame (at once when empty).
        std::function<void(std::function<void()>)> postFrame;
    };

    // The view the panel height is computed for, in logical pixels.
    struct ViewMetrics {
        double viewHeight = 0;
        // The window's bottom padding in device pixels, and the ratio that converts it.
        double bottomViewPadding = 0;
        double devicePixelRatio = 1;
        // The bottom padding the view still reports (logical pixels).
        double bottomPadding = 0;
    };

    NoteEditorToolbarNotifier(platform::Clock& clock, Platform platform, QObject* parent = nullptr);
    ~NoteEditorToolbarNotifier() override;

    [[nodiscard]] const std::optional<KeyboardStateEvent>& lastKeyboardEvent() const
    {
        return m_lastEvent;
    }
    [[nodiscard]] bool keyboardVisible() const { return m_keyboardVisible; }
    [[nodiscard]] bool isEditorFocused() const { return m_focused; }
    [[nodiscard]] std::optional<double> lockedPanelHeight() const { return m_lockedPanelHeight; }
    [[nodiscard]] bool usesDefaultPanelHeight() const { return m_usesDefaultPanelHeight; }
    [[nodiscard]] double bottomPaddingBeyondInset() const { return m_bottomPaddingBeyondInset; }
    [[nodiscard]] bool isCommandPanelOpen() const { return m_panelOpen; }
    [[nodiscard]] int secondaryTabIndex() const { return m_tabIndex; }
    [[nodiscard]] bool isSwitchingToKeyboard() const { return m_switching; }
    [[nodiscard]] bool keyboardTookOverPanel() const { return m_keyboardTookOver; }
    [[nodiscard]] int panelOpenTick() const { return m_panelOpenTick; }

    [[nodiscard]] bool isShortKeyboard() const;
    [[nodiscard]] bool softKeyboardDrivesPrimary() const;
    [[nodiscard]] bool drivesPrimaryToolbar() const { return softKeyboardDrivesPrimary(); }
    [[nodiscard]] bool hasAnyToolbar() const;

    // The editing model installs it: asks the input focus for the editor.
    void setOnRequestEditorFocus(std::function<void()> callback)
    {
        m_requestFocus = std::move(callback);
    }

    void setEditorFocused(bool focused);
    void onKeyboardStateStart(const KeyboardStateEvent& event);
    void onKeyboardStateChange(const KeyboardStateEvent& event);
    void onKeyboardStateEnd(const KeyboardStateEvent& event);

    // The command-panel button of the accessory row.
    void openCommandPanel();
    void openCursorTouchpad();
    void openExtendedPanel();
    void closeToolbar();
    void showKeyboard();
    void syncSecondaryTabIndexFromUi(int index);
    void syncBottomMetrics(double keyboardInset, double bottomViewPadding);

    [[nodiscard]] double computeSecondaryHeight(const ViewMetrics& view,
                                                const std::optional<KeyboardStateEvent>& event) const;
    [[nodiscard]] double computePureKeyboardSpacerHeight(const std::optional<KeyboardStateEvent>& event,
                                                         double keyboardInset) const;

    // The external keyboard came or went: listeners look again.
    void notifyExternalKeyboardChanged() { emit changed(); }
    void dispose();

signals:
    // The panel opened or its tab was moved by a request; the panel follows the tab index.
    void panelOpenTicked(int tick);

private:
    [[nodiscard]] static bool isShort(const std::optional<KeyboardStateEvent>& event);
    void openSecondaryPanel(int tab);
    void closeSecondaryAndShowKeyboard();
    void endSwitch();
    void startWatchdog();
    void requestFocus() const;
    void tick();

    platform::Clock& m_clock;
    Platform m_platform;
    std::optional<KeyboardStateEvent> m_lastEvent;
    bool m_keyboardVisible = false;
    bool m_focused = false;
    std::optional<double> m_lockedPanelHeight;
    bool m_usesDefaultPanelHeight = false;
    double m_bottomPaddingBeyondInset = 0;
    bool m_panelOpen = false;
    int m_tabIndex = 0;
    bool m_switching = false;
    bool m_keyboardTookOver = false;
    std::optional<qint64> m_lastPanelPressAt;
    std::unique_ptr<platform::SingleShotTimer> m_watchdog;
    int m_panelOpenTick = 0;
    std::function<void()> m_requestFocus;
    bool m_disposed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor_tools
