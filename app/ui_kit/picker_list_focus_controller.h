#pragma once

#include <QPointF>
#include <optional>

namespace mirt::ui_kit {

// How a picker is shown: an overlay on wide windows (the highlight follows the mouse, the
// filter takes focus at once) or a bottom sheet (no highlight at start, none from the mouse).
enum class PickerInteractionProfile { desktopOverlay, touchSheet };

// The profile of a picker shown as a bottom sheet: the touch one where a touch screen is among
// the inputs, the keyboard one otherwise (a narrow window on a computer keeps its keyboard, and
// a picker opened by a chord must take the keys typed next).
[[nodiscard]] PickerInteractionProfile sheetInteractionProfile();

// Which input moved the highlight last.
enum class PickerInputModality { keyboard, pointer };

// Decides which row of a picker is highlighted when keyboard and mouse compete. After a key
// moves the highlight, a mouse resting on a row (or nudged by less than 2 pixels) does not
// take it back; while the list scrolls under a resting mouse, rows passing under the pointer
// do not take it either until the scroll ends. Every operation that can move the highlight
// answers whether it actually moved, so that the owner redraws only then.
class PickerListFocusController final {
public:
    static constexpr double kPointerMoveThreshold = 2.0;

    explicit PickerListFocusController(
        PickerInteractionProfile profile = PickerInteractionProfile::desktopOverlay);

    [[nodiscard]] std::optional<int> focusedIndex() const { return m_focusedIndex; }
    [[nodiscard]] PickerInputModality modality() const { return m_modality; }
    [[nodiscard]] bool suppressHoverUntilPointerMoves() const { return m_suppressHover; }
    [[nodiscard]] bool userScrollActive() const { return m_userScrollActive; }
    [[nodiscard]] bool hasDeferredPointerFocus() const { return m_hasDeferred; }
    [[nodiscard]] std::optional<int> deferredPointerIndex() const { return m_deferredIndex; }

    bool onKeyboardNavigateDelta(int delta, int itemCount);
    bool onKeyboardNavigateToStart(int itemCount);
    bool onKeyboardNavigateToEnd(int itemCount);
    // Keeps the highlight inside a list of `itemCount` rows (called at every build).
    bool clampToLength(int itemCount);
    bool alignInitialFocus(int index, int itemCount);
    bool onFilterChanged(int itemCount, bool resetToFirst);

    // Pointer rules; callers pass mouse events only.
    bool onPointerMove(const QPointF& position);
    bool onPointerEnterRow(int index, int itemCount);
    bool onListPointerExit();
    void onListUserScrollActivity();
    bool onListUserScrollIdle(int itemCount);

private:
    bool setFocused(std::optional<int> index);
    void enterKeyboardModality();
    void resetToKeyboardModality();

    std::optional<int> m_focusedIndex;
    PickerInputModality m_modality = PickerInputModality::keyboard;
    std::optional<QPointF> m_lastPointerPosition;
    bool m_suppressHover = false;
    bool m_userScrollActive = false;
    bool m_hasDeferred = false;
    std::optional<int> m_deferredIndex;
};

// The row `delta` steps from `current` in a list of `itemCount` rows, without wrapping: none
// for an empty list, 0 when nothing is highlighted.
[[nodiscard]] std::optional<int> nextListIndexByDelta(std::optional<int> current, int delta,
                                                      int itemCount);

} // namespace mirt::ui_kit
