#pragma once

#include "editor_engine/model/code_line_selection.h"

#include <QPointF>
#include <QTimer>
#include <functional>
#include <optional>

class QMouseEvent;
class QTouchEvent;

namespace mirt::engine {

class CodeField;
class CodeLineEditingController;
class CodeSelectionOverlayController;

// Turns mouse input over the code field into caret placement and selection: click, double
// click for a word (measured here: under 300 ms and within 10 pixels of the first click),
// shift-click and shift-double-click to extend, drag to select with a 100 ms auto-scroll loop
// near the edges, and secondary click. Touch-screen input gets the touch gestures instead:
// tap, double tap, long press to select a word and drag to extend it, with handles shown
// through the touch overlay; a finger moved before the long press pans the view. The mouse
// gestures talk to the desktop overlay, which shows nothing. Points are global coordinates.
class CodeSelectionGestures final {
public:
    static constexpr qint64 kDoubleTapMs = 300;
    static constexpr double kSamePositionRadius = 10;
    static constexpr int kAutoScrollMs = 100;
    static constexpr double kDragSlop = 2;
    static constexpr double kLongPressMoveThreshold = 1;

    CodeSelectionGestures(CodeField* field, CodeLineEditingController* controller);

    void setController(CodeLineEditingController* controller) { m_controller = controller; }
    // Focuses the editor or opens its input.
    void setEnsureInput(std::function<void()> callback) { m_ensureInput = std::move(callback); }
    // Unfolds the lines folded under a line.
    void setExpandChunk(std::function<void(int)> callback) { m_expandChunk = std::move(callback); }
    // The overlays of mouse input and of touch-screen input.
    void setOverlays(CodeSelectionOverlayController* desktop, CodeSelectionOverlayController* touch)
    {
        m_desktopOverlay = desktop;
        m_touchOverlay = touch;
    }
    // Where touch times come from; by default each event's timestamp. Tests set a clock.
    void setTouchClock(std::function<qint64()> clock) { m_touchClock = std::move(clock); }

    void mousePress(const QMouseEvent& event);
    void mouseMove(const QMouseEvent& event);
    void mouseRelease(const QMouseEvent& event);
    void touch(const QTouchEvent& event);
    // The press-and-hold interval has passed with the finger still down; the timer calls it,
    // tests step it.
    void longPressTimeout();
    [[nodiscard]] bool isLongPressPending() const { return m_longPressTimer.isActive(); }
    [[nodiscard]] bool isLongPressing() const { return m_longPressing; }

    [[nodiscard]] bool isDragging() const { return m_dragging; }
    [[nodiscard]] const std::optional<CodeLineSelection>& wordAnchor() const
    {
        return m_wordAnchor;
    }

private:
    enum class Cause { tapDown, tapUp, drag };

    void tapDown(QPointF point, qint64 time, bool shift);
    void tapUp(QPointF point);
    void doubleTap(QPointF point, bool shift);
    void selectPosition(QPointF point, Cause cause);
    void extendSelection(QPointF point, Cause cause);
    void applySelection(const CodeLineSelection& selection);
    void scheduleAutoScroll();
    void touchDown(QPointF point);
    void touchMove(QPointF point);
    void touchUp(QPointF point, qint64 time);
    void touchCancel();
    void longPressMove(QPointF point);
    void longPressEnd(QPointF point);
    void selectWordAt(QPointF point);
    void autoScrollStep(std::optional<QPointF> scheduledPosition);

    CodeField* m_field;
    CodeLineEditingController* m_controller;
    std::function<void()> m_ensureInput;
    std::function<void(int)> m_expandChunk;

    std::optional<QPointF> m_dragPosition;
    bool m_dragging = false;
    std::optional<qint64> m_lastTapTime;
    std::optional<QPointF> m_lastTapPosition;
    bool m_pendingCollapse = false;
    std::optional<CodeLineSelection> m_wordAnchor;
    bool m_pointerValid = false;
    bool m_leftPressed = false;
    QPointF m_pressPosition;

    CodeSelectionOverlayController* m_desktopOverlay = nullptr;
    CodeSelectionOverlayController* m_touchOverlay = nullptr;
    std::function<qint64()> m_touchClock;
    QTimer m_longPressTimer;
    std::optional<int> m_touchId;
    QPointF m_touchOrigin;
    QPointF m_touchLast;
    bool m_touchPanning = false;
    bool m_longPressing = false;
    bool m_onSelection = false;
};

} // namespace mirt::engine
