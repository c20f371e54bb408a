#pragma once

#include "editor_engine/model/code_line_selection.h"

#include <QPointF>
#include <QTimer>
#include <functional>
#include <optional>

class QMouseEvent;

namespace mirt::engine {

class CodeField;
class CodeLineEditingController;

// Turns mouse input over the code field into caret placement and selection: click, double
// click for a word (measured here: under 300 ms and within 10 pixels of the first click),
// shift-click and shift-double-click to extend, drag to select with a 100 ms auto-scroll loop
// near the edges, and secondary click. Points are global coordinates.
class CodeSelectionGestures final {
public:
    static constexpr qint64 kDoubleTapMs = 300;
    static constexpr double kSamePositionRadius = 10;
    static constexpr int kAutoScrollMs = 100;
    static constexpr double kDragSlop = 2;

    CodeSelectionGestures(CodeField* field, CodeLineEditingController* controller);

    void setController(CodeLineEditingController* controller) { m_controller = controller; }
    // Focuses the editor or opens its input.
    void setEnsureInput(std::function<void()> callback) { m_ensureInput = std::move(callback); }
    // Unfolds the lines folded under a line.
    void setExpandChunk(std::function<void(int)> callback) { m_expandChunk = std::move(callback); }

    void mousePress(const QMouseEvent& event);
    void mouseMove(const QMouseEvent& event);
    void mouseRelease(const QMouseEvent& event);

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
};

} // namespace mirt::engine
